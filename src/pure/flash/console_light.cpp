/*
 * Works out once, from the glyphs, each byte's ink share and the 16 console colours in linear
 * light. convert then mixes each cell's foreground and background by its character's ink share,
 * with no further setup.
 */
#include "flash/console_light.h"

namespace vexmorine {

ConsoleLight::ConsoleLight(const CellGlyphs& glyphs) {
  const int pixels = glyphs.width * glyphs.height;
  // If the glyph table is empty or holds fewer than 256 glyphs, every ink share stays 0, so
  // convert gives pure background.
  if (pixels > 0 && glyphs.ink.size() >= 256 * static_cast<std::size_t>(pixels)) {
    for (int byte = 0; byte < 256; ++byte) {
      const std::uint8_t* glyph = glyphs.glyph(static_cast<std::uint8_t>(byte));
      int set = 0;
      for (int pixel = 0; pixel < pixels; ++pixel) set += glyph[pixel] != 0 ? 1 : 0;
      ink_[static_cast<std::size_t>(byte)] = static_cast<float>(set) / static_cast<float>(pixels);
    }
  }
  for (int colour = 0; colour < 16; ++colour) {
    const ColourRgb rgb = console_colour_rgb(colour);
    const auto linear = [](std::uint8_t channel) { return static_cast<float>(linear_from_srgb(channel / 255.0)); };
    palette_[static_cast<std::size_t>(colour)] = {linear(rgb.r), linear(rgb.g), linear(rgb.b)};
  }
}

void ConsoleLight::convert(const std::uint8_t* chars, const std::uint16_t* attrs,
                           std::span<LinearRgb, cells> colours) const {
  for (std::size_t cell = 0; cell < colours.size(); ++cell) {
    const float ink = ink_[chars[cell]];
    const LinearRgb fore = palette_[attrs[cell] & 15u];
    const LinearRgb back = palette_[(attrs[cell] >> 4) & 15u];
    // With an ink share of 0.25, each channel is 0.25 of the foreground plus 0.75 of the
    // background.
    const float background = 1.0f - ink;
    colours[cell] = {ink * fore.r + background * back.r, ink * fore.g + background * back.g,
                     ink * fore.b + background * back.b};
  }
}

}  // namespace vexmorine
