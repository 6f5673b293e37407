/*
 * Tests how the liveliness measure treats a screen. A cell is black or lit, a picture's lit share
 * is the fraction of lit cells, and a tally follows the beat level and sorts frames into show
 * segments by their time.
 */
#include "liveliness/liveliness.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexmorine::liveliness {
namespace {

TEST(IsBlackCell, OnlyABlankOnABlackBackgroundIsBlack) {
  struct Case {
    std::uint8_t character;
    std::uint16_t attribute;
    bool black;
  };
  // A cell is black only when its character is a space or 0 and the attribute's high nibble (the
  // background) is zero. The low nibble (the foreground) is ignored, so ' ' with 0x04 is still
  // black.
  const Case cases[] = {
      {' ', 0x00, true},   {0, 0x00, true},    {' ', 0x04, true},  {0, 0x0F, true},  {0xFB, 0x04, false},
      {0xB0, 0x01, false}, {' ', 0x40, false}, {' ', 0xF7, false}, {0, 0x10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_black_cell(c.character, c.attribute), c.black) << int(c.character) << " " << c.attribute;
  }
}

TEST(LitShare, CountsTheCellsThatAreNotBlack) {
  std::vector<std::uint8_t> characters(screen_cells, ' ');
  std::vector<std::uint16_t> attributes(screen_cells, 0x04);
  EXPECT_EQ(lit_share(characters, attributes), 0.0);
  // The first 1000 cells get a glyph and cells 3000 to 3999 get a red background. Both count as
  // lit, giving 2000 lit cells, which is half only if screen_cells is 4000.
  for (int cell = 0; cell < 1000; ++cell) characters[static_cast<std::size_t>(cell)] = 0xFA;
  for (int cell = 3000; cell < 4000; ++cell) attributes[static_cast<std::size_t>(cell)] = 0x40;
  EXPECT_DOUBLE_EQ(lit_share(characters, attributes), 0.5);
}

TEST(LivelinessTally, FollowsTheBeatLevelAndTheSegmentsAsTheShowDoes) {
  Spectrum loud{};
  loud[5] = 1.0f;
  Spectrum quiet{};
  LivelinessTally tally;
  // Frames at 9.2 and 9.3 s both belong to segment 1: the frame that first
  // reaches 9.23 still shows it. The next frame is segment 2's.
  tally.add_frame(9.2f, loud, 0.5);
  // From zero, a loud frame lifts the level to 0.1. The next gives 0.8 · 0.1 + 0.1 = 0.18, and a
  // quiet frame only decays it by 0.8.
  EXPECT_FLOAT_EQ(tally.beat_level(), 0.1f);
  tally.add_frame(9.3f, loud, 1.0);
  EXPECT_FLOAT_EQ(tally.beat_level(), 0.18f);
  tally.add_frame(9.4f, quiet, 0.25);
  EXPECT_FLOAT_EQ(tally.beat_level(), static_cast<float>(0.8 * 0.18f));
  const auto& first = tally.per_segment()[0];
  const auto& second = tally.per_segment()[1];
  EXPECT_EQ(first.frames, 2);
  // The two frames in segment 1 had lit shares 0.5 and 1.0. Their beat levels were 0.1 and 0.18,
  // so the range is 0.08.
  EXPECT_DOUBLE_EQ(first.lit_mean(), 0.75);
  EXPECT_DOUBLE_EQ(first.lit_lowest, 0.5);
  EXPECT_NEAR(first.beat_range(), 0.08, 1e-6);
  EXPECT_DOUBLE_EQ(first.tint_mean(1), 1.0);
  EXPECT_EQ(second.frames, 1);
  EXPECT_EQ(second.beat_range(), 0.0);
  // Lit enough, but a beat range of 0.08 is below the target of 0.1.
  EXPECT_FALSE(meets_targets(first));
  EXPECT_FALSE(meets_targets(second));
}

}  // namespace
}  // namespace vexmorine::liveliness
