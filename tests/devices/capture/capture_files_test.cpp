// What the capture library reads and writes: console fonts from their files
// (plain or gzip-compressed; the system's console fonts hold a glyph for
// every character the show draws), and PNG images read back exactly.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "capture/font_file.h"
#include "capture/png_image.h"
#include "display/colour_table.h"
#include "glyphs/cell_glyphs.h"
#include "glyphs/psf_font.h"
#include "psf_fixture.h"
#include "scratch_folder.h"

namespace vexmorine {
namespace {

using testing::FixtureGlyph;

// A space, then a full block.
const std::vector<FixtureGlyph> font_glyphs = {
    {{}, {U' '}},
    {{"########", "########", "########", "########", "########", "########", "########", "########"}, {0x2588}},
};

// The same PSF1 bytes are written once as they are and once through zlib's gzip writer. Both must
// load to a font whose glyph 1 is the full block. A missing file and a folder must both fail with
// the path named in the error.
TEST(FontFile, LoadsPlainAndGzipFilesAndNamesMissingOnes) {
  const std::filesystem::path folder = testing::scratch_folder() / "font_file";
  std::filesystem::create_directories(folder);
  const std::vector<std::uint8_t> bytes = testing::psf1_font(8, font_glyphs);
  const std::string plain = (folder / "plain.psf").string();
  const std::string compressed = (folder / "compressed.psf.gz").string();
  // The temporary ofstream closes at the end of the statement, so the file is complete before it
  // is loaded.
  std::ofstream(plain, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  gzFile gz = gzopen(compressed.c_str(), "wb");
  gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
  // gzclose flushes the compressed data and the gzip trailer, so it must come before the file is
  // read back.
  gzclose(gz);

  for (const std::string& path : {plain, compressed}) {
    PsfFont font;
    std::string error;
    ASSERT_TRUE(load_font_file(path, font, error)) << error;
    // Glyph 1 is the full block from font_glyphs; glyph 0 is the space.
    EXPECT_EQ(font.glyph_for(0x2588), 1);
  }
  // The folder exists but is no font file, which is a second way to fail besides a missing path.
  for (const std::string& path : {(folder / "missing.psf").string(), folder.string()}) {
    PsfFont font;
    std::string error;
    EXPECT_FALSE(load_font_file(path, font, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  // The two size names map to the system's gzip-compressed console fonts. Any other name is taken
  // as a path as it stands.
  EXPECT_EQ(font_path_for("8x8"), "/usr/share/consolefonts/Uni2-VGA8.psf.gz");
  EXPECT_EQ(font_path_for("8x16"), "/usr/share/consolefonts/Uni2-VGA16.psf.gz");
  EXPECT_EQ(font_path_for("my.psf"), "my.psf");
}

// Every byte any glyph mode can put in a cell.
std::set<std::uint8_t> quantizer_bytes() {
  // Byte 0 is added by hand next to the ramps' characters. The set removes duplicates shared
  // between ramps and ranges.
  std::set<std::uint8_t> bytes = {0};
  // Each ramp is a NUL-terminated string whose characters are cell bytes.
  for (const char* ramp : glyph_ramps) {
    for (const char* c = ramp; *c != '\0'; ++c) bytes.insert(static_cast<std::uint8_t>(*c));
  }
  // The ranges are inclusive: 19 codes here, then 4 and 4 below.
  for (int code = 129; code <= 147; ++code) bytes.insert(static_cast<std::uint8_t>(code));
  for (int code = 1; code <= 4; ++code) bytes.insert(static_cast<std::uint8_t>(code));
  for (int code = 23; code <= 26; ++code) bytes.insert(static_cast<std::uint8_t>(code));
  return bytes;
}

TEST(CellGlyphs, TheConsoleFontsNeedNoBoxForAnyQuantizerCharacter) {
  for (const char* size : {"8x8", "8x16"}) {
    const std::string path = font_path_for(size);
    // GTEST_SKIP leaves the whole test, so a missing 8x8 font also leaves 8x16 unchecked.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed (scripts/setup.sh installs it)";
    PsfFont font;
    std::string error;
    ASSERT_TRUE(load_font_file(path, font, error)) << error;
    const CellGlyphs glyphs = build_cell_glyphs(font);
    for (const std::uint8_t byte : quantizer_bytes()) {
      EXPECT_NE(glyphs.source[byte], GlyphSource::box) << size << " byte " << int(byte);
      // The 16-line VGA font lacks the faces, the heart and the up-down arrow
      // with base (modes 8 and 9, not used by the show): they get stand-ins.
      if (std::string(size) == "8x8") {
        EXPECT_NE(glyphs.source[byte], GlyphSource::stand_in) << size << " byte " << int(byte);
      }
    }
  }
}

TEST(PngImage, HoldsThePictureExactly) {
  constexpr int width = 640, height = 400;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  // The pattern mixes low and high index bits so neighbouring bytes differ. For example i=600:
  // 4200 ^ 1 = 4201, which is 105 as a byte.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
  std::vector<std::uint8_t> png;
  std::string error;
  ASSERT_TRUE(encode_png(rgb.data(), width, height, png, error)) << error;

  png_image image;
  // libpng's simplified API needs a zeroed struct with its version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0);
  EXPECT_EQ(image.width, static_cast<unsigned>(width));
  EXPECT_EQ(image.height, static_cast<unsigned>(height));
  // The format is set after the header is read, so finish_read converts to packed 3-byte RGB. A
  // row stride of 0 means rows with no padding.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr), 0);
  // The comparison is byte for byte, so any loss or row or channel mix-up fails.
  EXPECT_TRUE(decoded == rgb);
}

}  // namespace
}  // namespace vexmorine
