/*
 * Renders the console screen to packed RGB: each cell's glyph row is coloured by its attribute
 * through a palette copied once at construction, widened `scale` times as it is written, and each
 * finished pixel row is then copied downward scale - 1 times.
 */
#include "glyphs/cell_picture.h"

#include <cstring>

#include "console/console_picture.h"

namespace vexmorine {

// A scale below 1 is taken as 1, so width() and height() are not zero for a font with pixels.
CellPicture::CellPicture(const CellGlyphs& glyphs, int scale) : glyphs_(glyphs), scale_(scale < 1 ? 1 : scale) {
  for (int colour = 0; colour < 16; ++colour) {
    const ColourRgb rgb = console_colour_rgb(colour);
    palette_[colour][0] = rgb.r;
    palette_[colour][1] = rgb.g;
    palette_[colour][2] = rgb.b;
  }
}

void CellPicture::draw(const std::uint8_t* chars, const std::uint16_t* attrs, std::uint8_t* rgb) const {
  const int glyph_width = glyphs_.width;
  const int glyph_height = glyphs_.height;
  const std::size_t row_bytes = static_cast<std::size_t>(width()) * 3;
  for (int cell_row = 0; cell_row < rows; ++cell_row) {
    for (int glyph_row = 0; glyph_row < glyph_height; ++glyph_row) {
      // One pixel row of the picture, before vertical scaling.
      std::uint8_t* line = rgb + (static_cast<std::size_t>(cell_row * glyph_height + glyph_row) * scale_) * row_bytes;
      std::uint8_t* out = line;
      for (int column = 0; column < columns; ++column) {
        const int cell = column + columns * cell_row;
        const std::uint8_t* ink = glyphs_.glyph(chars[cell]) + glyph_row * glyph_width;
        const std::uint8_t* foreground = palette_[attrs[cell] & 0x0F];
        const std::uint8_t* background = palette_[(attrs[cell] >> 4) & 0x0F];
        for (int x = 0; x < glyph_width; ++x) {
          const std::uint8_t* colour = ink[x] != 0 ? foreground : background;
          for (int repeat = 0; repeat < scale_; ++repeat, out += 3) {
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
          }
        }
      }
      for (int repeat = 1; repeat < scale_; ++repeat) std::memcpy(line + repeat * row_bytes, line, row_bytes);
    }
  }
}

}  // namespace vexmorine
