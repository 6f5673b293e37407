#include "liveliness/liveliness.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexmorine::liveliness {
namespace {

// Cells judged as shared/tools/look_stats.py judges them.
TEST(LookOfFrame, JudgesCellsAsTheReferenceScriptDoes) {
  struct Case {
    std::uint8_t character;
    std::uint16_t attribute;
    bool lit;
    bool solid;
    double lum;
  };
  const double white = 1.0;
  const double grey = 192.0 / 255;
  const double dark_red = 0.2126 * 128 / 255;
  const double bright_blue = 0.0722;
  const Case cases[] = {
      {' ', 0x00, false, false, 0.0},   // blank on black
      {0, 0x0F, false, false, 0.0},     // nothing drawn in white is still nothing
      {0xFB, 0x00, false, false, 0.0},  // a glyph in black
      {0xFB, 0x0F, true, false, 0.12 * white},
      {'A', 0x07, true, false, 0.3 * grey},  // glyphs not in the table cover 0.3
      {0xDB, 0x04, true, true, dark_red},
      {0xDC, 0x0F, true, true, 0.5 * white},
      {0xDF, 0x00, false, false, 0.0},
      {0xB2, 0x09, true, true, 0.75 * bright_blue},
      {0xB1, 0x0F, true, false, 0.5 * white},  // a half shade is lit, not solid
      {' ', 0x40, true, true, dark_red},       // any background is solid
      {0xFA, 0x7F, true, true, 0.04 * white + 0.96 * grey},
  };
  for (const Case& c : cases) {
    const std::uint8_t character[] = {c.character};
    const std::uint16_t attribute[] = {c.attribute};
    const FrameLook look = look_of_frame(character, attribute);
    EXPECT_EQ(look.lit, c.lit ? 1.0 : 0.0) << int(c.character) << " " << c.attribute;
    EXPECT_EQ(look.solid, c.solid ? 1.0 : 0.0) << int(c.character) << " " << c.attribute;
    EXPECT_NEAR(look.lum, c.lum, 1e-12) << int(c.character) << " " << c.attribute;
  }
}

TEST(LookOfFrame, AveragesOverTheCells) {
  std::vector<std::uint8_t> characters(screen_cells, ' ');
  std::vector<std::uint16_t> attributes(screen_cells, 0x04);
  const FrameLook dark = look_of_frame(characters, attributes);
  EXPECT_EQ(dark.lit, 0.0);
  EXPECT_EQ(dark.lum, 0.0);
  for (int cell = 0; cell < 1000; ++cell) characters[static_cast<std::size_t>(cell)] = 0xDB;
  for (int cell = 3000; cell < 4000; ++cell) attributes[static_cast<std::size_t>(cell)] = 0xF0;
  const FrameLook look = look_of_frame(characters, attributes);
  EXPECT_DOUBLE_EQ(look.lit, 0.5);
  EXPECT_DOUBLE_EQ(look.solid, 0.5);
  EXPECT_NEAR(look.lum, 0.25 * colour_luminance(4) + 0.25 * colour_luminance(15), 1e-12);
}

TEST(LivelinessTally, FollowsTheBeatLevelAndTheSegmentsAsTheShowDoes) {
  Spectrum loud{};
  loud[5] = 1.0f;
  Spectrum quiet{};
  LivelinessTally tally;
  // Frames at 9.2 and 9.3 s both belong to segment 1: the frame that first
  // reaches 9.23 still shows it. The next frame is segment 2's.
  tally.add_frame(9.2f, loud, {0.5, 0.2, 0.1});
  EXPECT_FLOAT_EQ(tally.beat_level(), 0.1f);
  tally.add_frame(9.3f, loud, {1.0, 0.4, 0.3});
  EXPECT_FLOAT_EQ(tally.beat_level(), 0.18f);
  tally.add_frame(9.4f, quiet, {0.25, 0.0, 0.0});
  EXPECT_FLOAT_EQ(tally.beat_level(), static_cast<float>(0.8 * 0.18f));
  const auto& first = tally.per_segment()[0];
  const auto& second = tally.per_segment()[1];
  EXPECT_EQ(first.frames, 2);
  EXPECT_DOUBLE_EQ(first.lit_mean(), 0.75);
  EXPECT_DOUBLE_EQ(first.lit_lowest, 0.5);
  EXPECT_NEAR(first.solid_mean(), 0.3, 1e-12);
  EXPECT_NEAR(first.lum_mean(), 0.2, 1e-12);
  EXPECT_NEAR(first.beat_range(), 0.08, 1e-6);
  EXPECT_DOUBLE_EQ(first.tint_mean(1), 1.0);
  EXPECT_EQ(second.frames, 1);
  EXPECT_EQ(second.beat_range(), 0.0);
  // Lit and solid enough, but a beat range of 0.08 is below the target of 0.1.
  EXPECT_FALSE(meets_targets(first));
  EXPECT_FALSE(meets_targets(second));
}

}  // namespace
}  // namespace vexmorine::liveliness
