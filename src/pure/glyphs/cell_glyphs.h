#pragma once
// The 256 glyphs of a console cell, one per code page 850 byte, taken from a
// PSF font through its Unicode table.
//
// Byte b shows console_glyph(b) (console/code_page_850.h): the character a
// console draws for it, control bytes as their symbols. When the font has no
// glyph for that character, the first rule that gives one wins:
//   1. alternate:  a look-alike code point the font has (black right-pointing
//                  pointer U+25BA -> triangle U+25B6 or U+25B8, and so on);
//   2. drawn:      block elements and shades are drawn by rule: full block,
//                  upper/lower/left/right halves, light shade (one pixel in
//                  four), medium shade (checkerboard), dark shade (three in
//                  four), black square (the middle half of the cell);
//   3. stand_in:   the printable ASCII stand-in of the byte (ascii_stand_in),
//                  when the font has that;
//   4. box:        an outline of the cell, the classic missing-glyph box.
// So every byte, and every character the quantizer can produce, has a glyph.
//
// Pure: a parsed font in, bitmaps out. Built once per render.
#include <array>
#include <cstdint>
#include <vector>

#include "glyphs/psf_font.h"

namespace vexmorine {

enum class GlyphSource : std::uint8_t { font, alternate, drawn, stand_in, box };

struct CellGlyphs {
  int width = 0;
  int height = 0;
  // 256 glyphs of height x width bytes, 1 for ink and 0 for background.
  std::vector<std::uint8_t> ink;
  std::array<GlyphSource, 256> source{};

  const std::uint8_t* glyph(std::uint8_t byte) const {
    return ink.data() + static_cast<std::size_t>(byte) * width * height;
  }
};

CellGlyphs build_cell_glyphs(const PsfFont& font);

}  // namespace vexmorine
