#pragma once
// Draws the 80 x 50 console picture as pixels, as the console drew it: each
// cell's glyph (cell_glyphs.h) in its foreground colour over its background
// colour, in the console palette (console_colour_rgb), each pixel
// repeated `scale` times in both directions (nearest neighbour).
//
// With an 8 x 8 font the picture is 640 x 400 pixels, square cells as the
// full-screen console showed them; with 8 x 16, 640 x 800.
//
// Attributes hold the foreground in bits 0..3 and the background in bits
// 4..7; bits 8..15 are ignored. Output is packed RGB, 3 bytes a pixel, rows
// top to bottom with no padding. Pure; nothing allocates in draw().
#include <cstdint>

#include "console/console_picture.h"
#include "glyphs/cell_glyphs.h"

namespace vexmorine {

class CellPicture {
 public:
  static constexpr int columns = screen_columns;
  static constexpr int rows = screen_rows;

  // `glyphs` must outlive the picture. scale >= 1.
  CellPicture(const CellGlyphs& glyphs, int scale);

  int width() const { return columns * glyphs_.width * scale_; }
  int height() const { return rows * glyphs_.height * scale_; }
  int scale() const { return scale_; }

  // Fills rgb (width() x height() x 3 bytes) from 4000 characters and 4000
  // attributes, cell x + 80 * y.
  void draw(const std::uint8_t* chars, const std::uint16_t* attrs, std::uint8_t* rgb) const;

 private:
  const CellGlyphs& glyphs_;
  int scale_;
  std::uint8_t palette_[16][3];
};

}  // namespace vexmorine
