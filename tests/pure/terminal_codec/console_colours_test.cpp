/*
 * Tests three colour helpers: the mapping of console colour numbers to ANSI numbers, the 16-entry
 * classic RGB palette, and the choice between 16-colour and truecolour output from an option
 * string and a COLORTERM value.
 */
#include "terminal_codec/console_colours.h"

#include <gtest/gtest.h>

namespace vexmorine {
namespace {

TEST(ConsoleColours, ConsoleNumbersBecomeAnsiNumbers) {
  // Console: blue 1, green 2, cyan 3, red 4, magenta 5, brown 6, light grey 7,
  // and the bright set 8..15. ANSI: red 1, green 2, yellow 3, blue 4,
  // magenta 5, cyan 6, white 7, bright set 8..15.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(ansi_colour_number(colour), expected[colour]) << "console colour " << colour;
  }
}

TEST(ConsoleColours, ClassicPalette) {
  // The normal colours light a channel at 128, except light grey 7 at 192; the bright ones use
  // 255, and 8 is dark grey at 128.
  const struct {
    int colour;
    ColourRgb rgb;
  } cases[] = {{0, {0, 0, 0}},       {1, {0, 0, 128}},    {2, {0, 128, 0}},    {3, {0, 128, 128}},
               {4, {128, 0, 0}},     {5, {128, 0, 128}},  {6, {128, 128, 0}},  {7, {192, 192, 192}},
               {8, {128, 128, 128}}, {9, {0, 0, 255}},    {10, {0, 255, 0}},   {11, {0, 255, 255}},
               {12, {255, 0, 0}},    {13, {255, 0, 255}}, {14, {255, 255, 0}}, {15, {255, 255, 255}}};
  for (const auto& c : cases) {
    const ColourRgb rgb = console_colour_rgb(c.colour);
    EXPECT_EQ(rgb.r, c.rgb.r) << "colour " << c.colour;
    EXPECT_EQ(rgb.g, c.rgb.g) << "colour " << c.colour;
    EXPECT_EQ(rgb.b, c.rgb.b) << "colour " << c.colour;
  }
}

TEST(ConsoleColours, ColourPathChoice) {
  const struct {
    const char* option;
    const char* colorterm;
    // An empty option defers to COLORTERM, which gives truecolour only for "truecolor" or "24bit".
    // A non-empty option overrides COLORTERM, and an option other than "16" or "truecolor",
    // including a change of case, gives no path.
    std::optional<ColourPath> path;
  } cases[] = {
      {"", "", ColourPath::ansi16},
      {"", "truecolor", ColourPath::truecolor},
      {"", "24bit", ColourPath::truecolor},
      {"", "yes", ColourPath::ansi16},
      {"16", "truecolor", ColourPath::ansi16},
      {"truecolor", "", ColourPath::truecolor},
      {"256", "", std::nullopt},
      {"TRUECOLOR", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_colour_path(c.option, c.colorterm), c.path) << c.option << " / " << c.colorterm;
  }
}

}  // namespace
}  // namespace vexmorine
