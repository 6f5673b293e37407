#pragma once
// Loading a console font from disk: a PSF file, plain or gzip-compressed (as
// Debian ships them in /usr/share/consolefonts).
//
// --font takes "8x8", "8x16" or a path. The two sizes name the fonts of
// Debian's console-setup-linux package, Uni2-VGA8 and Uni2-VGA16: the VGA
// glyphs with the widest Unicode table (box drawing, shades, arrows and card
// symbols of code page 850 and its control-byte glyphs).
#include <string>

#include "glyphs/psf_font.h"

namespace vexmorine {

inline constexpr const char* console_fonts_folder = "/usr/share/consolefonts";

// The file that --font names: the Debian font for "8x8" and "8x16", `name`
// itself otherwise.
std::string font_path_for(const std::string& name);

// Reads and parses the font; false with a one-line reason naming the file.
bool load_font_file(const std::string& path, PsfFont& font, std::string& error);

}  // namespace vexmorine
