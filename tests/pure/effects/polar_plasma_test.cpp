#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "effects/scenes.h"
#include "effects_fixture.h"

namespace vexmorine::testing {
namespace {

struct PlasmaCell {
  int variant;
  int x, y;
  Rgb expected;
};

// At show_time 0 with beat_level 0, to four places.
const PlasmaCell cells_at_time_zero[] = {
    {0, 40, 25, {0.0f, 1.0f, 0.0f}},          {1, 40, 25, {0.0f, 0.8684f, 0.0f}},
    {2, 40, 25, {0.0f, 1.0f, 0.0f}},          {3, 40, 25, {0.0000f, 0.3641f, 0.9314f}},
    {4, 40, 25, {0.0f, 1.0f, 0.0f}},          {5, 40, 25, {1.0000f, 0.0022f, 0.0022f}},
    {6, 40, 25, {0.7071f, 0.7071f, 0.0f}},    {7, 40, 25, {0.0f, 0.0f, 0.0f}},
    {8, 40, 25, {0.7299f, 0.4661f, 0.5000f}}, {9, 40, 25, {0.0f, 0.0f, 0.0f}},
    {10, 40, 25, {0.8523f, 0.0f, 0.0f}},      {6, 0, 0, {0.0f, 0.8161f, 0.0f}},
    {8, 0, 0, {0.4876f, 0.0f, 0.0f}},         {9, 0, 0, {0.7060f, 0.4770f, 0.5235f}},
    {10, 0, 0, {0.0f, 0.3089f, 0.0f}},
};

void PrintTo(const PlasmaCell& cell, std::ostream* out) {
  *out << "variant " << cell.variant << " cell (" << cell.x << ", " << cell.y << ")";
}

std::string plasma_case_name(const ::testing::TestParamInfo<PlasmaCell>& info) {
  return "variant" + std::to_string(info.param.variant) + "_cell" + std::to_string(info.param.x) + "_" +
         std::to_string(info.param.y);
}

class PolarPlasma : public EffectTest, public ::testing::WithParamInterface<PlasmaCell> {};

TEST_P(PolarPlasma, WorkedCellAtTimeZero) {
  const PlasmaCell& cell = GetParam();
  polar_plasma(frame, at(0.0f), cell.variant);
  expect_colour_near(canvas[cell.x][cell.y], cell.expected, four_places);
  EXPECT_EQ(depth_buffer[cell.x][cell.y], background_depth);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, PolarPlasma, ::testing::ValuesIn(cells_at_time_zero), plasma_case_name);

using PolarPlasmaRules = EffectTest;

TEST_F(PolarPlasmaRules, PaintsOnlyBackgroundDepthAndNeverRowOrColumnBeyondTheScreen) {
  const Rgb marker{0.25f, 0.5f, 0.75f};
  place_background_probes(marker);

  for (int variant = 0; variant <= 10; ++variant) {
    polar_plasma(frame, at(1.7f), variant);
    EXPECT_EQ(depth_buffer[3][3], -899.0f);
    expect_colour_near(canvas[3][3], marker, 0.0);
    EXPECT_EQ(depth_buffer[4][4], background_depth);
    EXPECT_EQ(depth_buffer[79][49], background_depth);
    expect_hidden_border_untouched(marker);
  }
}

TEST_F(PolarPlasmaRules, UnknownVariantDrawsNothing) {
  polar_plasma(frame, at(3.0f), sweeping_plasma + 1);
  polar_plasma(frame, at(3.0f), -1);
  EXPECT_EQ(depth_buffer[40][25], empty_depth);
  expect_colour_near(canvas[40][25], {0.0f, 0.0f, 0.0f}, 0.0);
}

TEST(SweepingVariant, StaysWithinTheVariants) {
  EXPECT_EQ(sweeping_variant(0), 5);
  int lowest = 10, highest = 0;
  for (float t = 0; t < 3; t += 0.001f) {
    const int v = sweeping_variant(t);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 9);  // 10 only where the sine is exactly 1
}

// The sweeping plasma draws, at each time, the variant of that time.
TEST_F(PolarPlasmaRules, SweepingPlasmaDrawsTheVariantOfTheTime) {
  // sin(5 t) * 5 + 5 at 0.3, 0.6 and 1 s: 9.99, 5.71 and 0.21.
  const std::pair<float, int> times[] = {{0.3f, 9}, {0.6f, 5}, {1.0f, 0}};
  for (const auto& [t, variant] : times) {
    ASSERT_EQ(sweeping_variant(t), variant);
    clear_whole_canvas();
    polar_plasma(frame, at(t), variant);
    const auto expected = std::make_unique<Frame>(frame);
    clear_whole_canvas();
    polar_plasma(frame, at(t), sweeping_plasma);
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) expect_colour_near(canvas[x][y], expected->canvas[x][y], 0.0);
    }
  }
}

// Variants 0, 2 and 4 carry green alone, so normalising and clamping leaves
// exactly two levels: full green or black.
TEST_F(PolarPlasmaRules, GreenOnlyVariantsHaveTwoLevels) {
  for (const int variant : {0, 2, 4}) {
    polar_plasma(frame, at(12.34f), variant);
    int lit = 0;
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) {
        const Rgb c = canvas[x][y];
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_TRUE(c.g == 0.0f || c.g == 1.0f) << "variant " << variant;
        lit += c.g == 1.0f ? 1 : 0;
      }
    }
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, screen_cells);
  }
}

// Variants 3 and 5 have no negative channel, so every cell is a unit vector
// that the clamp leaves alone.
TEST_F(PolarPlasmaRules, NonNegativeVariantsGiveUnitColours) {
  for (const int variant : {3, 5}) {
    polar_plasma(frame, at(7.5f), variant);
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) {
        const Rgb c = canvas[x][y];
        const double length = std::sqrt(double{c.r} * c.r + double{c.g} * c.g + double{c.b} * c.b);
        EXPECT_NEAR(length, 1.0, 1e-6) << "variant " << variant << " cell " << x << "," << y;
      }
    }
  }
}

TEST_F(PolarPlasmaRules, EveryChannelEndsInsideZeroToOne) {
  for (int variant = 0; variant <= 10; ++variant) {
    polar_plasma(frame, at(271.8f), variant);
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) {
        const Rgb c = canvas[x][y];
        for (const float channel : {c.r, c.g, c.b}) {
          EXPECT_GE(channel, 0.0f);
          EXPECT_LE(channel, 1.0f);
        }
      }
    }
  }
}

// Of all variants only 6 reads the beat.
TEST_F(PolarPlasmaRules, OnlyVariantSixFollowsTheBeat) {
  for (int variant = 0; variant <= 10; ++variant) {
    beat_level = 0.0f;
    polar_plasma(frame, at(2.0f), variant);
    double quiet_sum = 0.0;
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) quiet_sum += canvas[x][y].r + canvas[x][y].g;
    }
    beat_level = 0.7f;
    polar_plasma(frame, at(2.0f), variant);
    double loud_sum = 0.0;
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) loud_sum += canvas[x][y].r + canvas[x][y].g;
    }
    if (variant == 6) {
      EXPECT_NE(quiet_sum, loud_sum);
    } else {
      EXPECT_EQ(quiet_sum, loud_sum) << "variant " << variant;
    }
  }
}

}  // namespace
}  // namespace vexmorine::testing
