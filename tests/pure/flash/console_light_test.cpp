#include "flash/console_light.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vexmorine {
namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t full_block = 0xDB;
constexpr std::uint8_t lower_half = 0xDC;
constexpr std::uint8_t light_shade = 0xB0;  // one pixel in four

// 8 x 8 glyphs drawn by hand: the four above, every other byte blank.
CellGlyphs fixture_glyphs() {
  CellGlyphs glyphs;
  glyphs.width = 8;
  glyphs.height = 8;
  glyphs.ink.assign(256 * 64, 0);
  const auto pixel = [&](std::uint8_t byte, int x, int y) -> std::uint8_t& {
    return glyphs.ink[static_cast<std::size_t>(byte) * 64 + static_cast<std::size_t>(y * 8 + x)];
  };
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      pixel(full_block, x, y) = 1;
      pixel(lower_half, x, y) = y >= 4 ? 1 : 0;
      pixel(light_shade, x, y) = x % 2 == 0 && y % 2 == 0 ? 1 : 0;
    }
  }
  return glyphs;
}

TEST(ConsoleLight, InkShareIsTheShareOfTheGlyphsPixelsSet) {
  const ConsoleLight light(fixture_glyphs());
  EXPECT_EQ(light.ink_share(blank), 0.0f);
  EXPECT_EQ(light.ink_share(full_block), 1.0f);
  EXPECT_EQ(light.ink_share(lower_half), 0.5f);
  EXPECT_EQ(light.ink_share(light_shade), 0.25f);
}

struct CellCase {
  const char* name;
  std::uint8_t character;
  std::uint16_t attribute;  // foreground bits 0..3, background 4..7
  double luminance;
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

std::string cell_case_name(const ::testing::TestParamInfo<CellCase>& info) { return info.param.name; }

class ConsoleCellLuminance : public ::testing::TestWithParam<CellCase> {};

// The whole picture of one cell value: every cell has the luminance of the
// palette colours mixed by the glyph's ink, in linear light.
TEST_P(ConsoleCellLuminance, IsTheInkWeightedMixOfItsColours) {
  const CellCase& c = GetParam();
  const ConsoleLight light(fixture_glyphs());
  const std::vector<std::uint8_t> chars(screen_cells, c.character);
  const std::vector<std::uint16_t> attrs(screen_cells, c.attribute);
  std::vector<LinearRgb> colours(screen_cells, LinearRgb{-1.0f, -1.0f, -1.0f});
  light.convert(chars.data(), attrs.data(), std::span<LinearRgb, ConsoleLight::cells>(colours.data(), screen_cells));
  for (const int cell : {0, 1234, screen_cells - 1}) {
    SCOPED_TRACE(::testing::Message() << "cell " << cell);
    EXPECT_NEAR(relative_luminance(colours[static_cast<std::size_t>(cell)]), c.luminance, 1e-5);
  }
}

// Palette levels 128, 192 and 255 are 0.2158605, 0.5271151 and 1 in linear light.
const CellCase cell_cases[] = {
    {"full_block_white", full_block, 0x0F, 1.0},
    {"full_block_light_grey", full_block, 0x07, 0.5271151},
    {"full_block_bright_red", full_block, 0x0C, 0.2126},
    {"full_block_red", full_block, 0x04, 0.2126 * 0.2158605},
    {"full_block_hides_a_white_background", full_block, 0xF0, 0.0},
    {"blank_on_black", blank, 0x0F, 0.0},
    {"blank_on_blue", blank, 0x1F, 0.0722 * 0.2158605},
    {"blank_on_brown", blank, 0x6F, (0.2126 + 0.7152) * 0.2158605},
    {"blank_on_white", blank, 0xF0, 1.0},
    // Half the light of white, not white at half its sRGB level (0.214).
    {"lower_half_white_on_black", lower_half, 0x0F, 0.5},
    {"lower_half_white_on_dark_grey", lower_half, 0x8F, 0.5 + 0.5 * 0.2158605},
    {"light_shade_white_on_black", light_shade, 0x0F, 0.25},
    {"bits_over_seven_are_ignored", full_block, 0xFF0F, 1.0},
};
INSTANTIATE_TEST_SUITE_P(PaletteColours, ConsoleCellLuminance, ::testing::ValuesIn(cell_cases), cell_case_name);

TEST(ConsoleLight, BrightRedIsSaturatedRedAndBrownIsNot) {
  const ConsoleLight light(fixture_glyphs());
  EXPECT_TRUE(is_saturated_red(light.palette(12)));
  EXPECT_TRUE(is_saturated_red(light.palette(4)));
  EXPECT_FALSE(is_saturated_red(light.palette(6)));
  EXPECT_FALSE(is_saturated_red(light.palette(13)));  // bright magenta
  EXPECT_FLOAT_EQ(red_measure(light.palette(12)), 320.0f);
}

}  // namespace
}  // namespace vexmorine
