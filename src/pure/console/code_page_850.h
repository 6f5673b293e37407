#pragma once
// Code page 850 as a text console shows it: the characters of the console
// picture's cells (console/console_picture.h).
//
// The picture's cells hold code page 850 bytes. A console draws every byte as
// a glyph, control bytes included: bytes 1 to 31 are the classic console
// symbols (faces, card suits, arrows, triangles) and 127 is a small house.
// These functions give, for each of the 256 bytes, the character to put on a
// terminal: the Unicode character when the terminal speaks UTF-8, or a
// printable ASCII stand-in that resembles it otherwise.
//
// Pure functions over fixed tables; no allocation, no locale calls.
#include <cstdint>
#include <string_view>

namespace vexmorine {

// The standard code page 850 table: bytes 0..127 map to the same code point
// (controls included), 128..255 to Latin-1 letters, box drawing and shades.
char16_t code_page_850_unicode(std::uint8_t byte);

// What a console cell holding `byte` shows, as one single-width Unicode
// character: the code page 850 character, except that byte 0 (a cell never
// written) and 255 (no-break space) show as a blank, bytes 1..31 and 127 as
// the console glyphs, and 240 (soft hyphen, zero width on many terminals) as a
// hyphen.
char16_t console_glyph(std::uint8_t byte);

// A printable ASCII character (0x20..0x7E) that stands in for console_glyph
// on a terminal without UTF-8: accented letters lose their accent, box
// drawing becomes + - | =, shades become . : # @.
char ascii_stand_in(std::uint8_t byte);

}  // namespace vexmorine
