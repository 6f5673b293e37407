/*
 * Turns the --font argument into a path and reads that file into a PsfFont. It checks the path
 * with stat, reads it through zlib (which handles gzip-compressed and plain files alike) with a
 * size bound, and hands the bytes to parse_psf_font. Every failure returns false, with a one-line
 * reason naming the file in `error`.
 */
#include "capture/font_file.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vexmorine {

// Only the two exact names are mapped, so "8x8" becomes /usr/share/consolefonts/Uni2-VGA8.psf.gz;
// any other text is returned untouched as a path.
std::string font_path_for(const std::string& name) {
  if (name == "8x8") return std::string(console_fonts_folder) + "/Uni2-VGA8.psf.gz";
  if (name == "8x16") return std::string(console_fonts_folder) + "/Uni2-VGA16.psf.gz";
  return name;
}

bool load_font_file(const std::string& path, PsfFont& font, std::string& error) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // errno is saved at once, because building the message below may change it.
    const int error_number = errno;
    error = "cannot read font " + path + ": " + std::strerror(error_number);
    // The two named fonts come from one Debian package: say which.
    if (error_number == ENOENT && path.rfind(console_fonts_folder, 0) == 0) {
      error += " (install the package console-setup-linux, or give --font a PSF file)";
    }
    return false;
  }
  // A FIFO or device would block or never end; fonts are small files.
  if (!S_ISREG(status.st_mode)) {
    error = "font " + path + " is not a regular file";
    return false;
  }
  // gzread passes an uncompressed file through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read font " + path + ": " + std::strerror(errno);
    return false;
  }
  // 16u << 20 is 16,777,216 bytes. The loop stops as soon as more than this is held, so the check
  // after it sees the excess without reading the rest of a large file.
  constexpr std::size_t largest_font = 16u << 20;
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  int got = 0;
  while ((got = gzread(file, block, sizeof block)) > 0 && bytes.size() <= largest_font) {
    bytes.insert(bytes.end(), block, block + got);
  }
  // A loop stopped by the size bound leaves got positive, so only a negative gzread result counts
  // as a read failure.
  const bool failed = got < 0;
  gzclose(file);
  if (failed) {
    error = "cannot read font " + path + ": damaged compressed data";
    return false;
  }
  if (bytes.size() > largest_font) {
    error = "font " + path + " is larger than 16 MB";
    return false;
  }
  if (!parse_psf_font(bytes, font, error)) {
    // parse_psf_font's reason is prefixed with the file name, so error is both its input and
    // output here.
    error = "font " + path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace vexmorine
