#pragma once
// The console picture as the flash analyser's elements: one linear-light
// colour per cell, 4000 cells in the order of the picture (x + 80 * y).
//
// A cell's colour is its foreground and background mixed in linear light by
// the glyph's ink share, the share of the glyph's pixels that are set in the
// font that `render --png` draws with (glyphs/cell_glyphs.h):
//   cell = ink x foreground + (1 - ink) x background, per linear channel,
// in the console palette (console_colour_rgb, linearised as sRGB). This is
// the cell's light averaged over its pixels, so it is exact for relative
// luminance over the cell, which is a linear sum of the channels. The red
// measure and the saturated-red test are not linear: they are taken on the
// cell's average colour, not pixel by pixel. Changes finer than a cell (a
// glyph inside an unchanging cell) are averaged away, as an eye at viewing
// distance averages them.
//
// Attributes: foreground in bits 0..3, background in bits 4..7, the rest
// ignored. Pure; convert() allocates nothing.
#include <array>
#include <cstdint>
#include <span>

#include "console/console_picture.h"
#include "flash/flash_analyser.h"
#include "glyphs/cell_glyphs.h"

namespace vexmorine {

class ConsoleLight {
 public:
  static constexpr int cells = screen_cells;

  // Takes the ink shares from `glyphs`; the glyphs need not outlive it.
  explicit ConsoleLight(const CellGlyphs& glyphs);

  // Share of the glyph of code page 850 byte `byte` that is ink, 0..1.
  float ink_share(std::uint8_t byte) const { return ink_[byte]; }
  // Console colour 0..15 in linear light.
  LinearRgb palette(int console_colour) const { return palette_[static_cast<std::size_t>(console_colour & 15)]; }

  // Fills `colours` (cells entries) from 4000 characters and 4000 attributes.
  void convert(const std::uint8_t* chars, const std::uint16_t* attrs, std::span<LinearRgb, cells> colours) const;

 private:
  std::array<float, 256> ink_{};
  std::array<LinearRgb, 16> palette_{};
};

}  // namespace vexmorine
