#include "effects/scenes.h"
#include "effects_fixture.h"

namespace vexmorine::testing {
namespace {

struct InterferenceCell {
  float show_time;
  int x, y;
  Rgb expected;
};

using InterferenceBackground = EffectTest;

TEST_F(InterferenceBackground, WorkedCells) {
  const InterferenceCell cells[] = {
      {0.0f, 0, 0, {0.7273f, 0.0f, 0.1455f}},
      {0.0f, 10, 10, {0.2503f, 0.0f, 0.0501f}},
      {1.0f, 0, 0, {0.4301f, 0.0f, 0.0860f}},
  };
  for (const InterferenceCell& cell : cells) {
    SCOPED_TRACE(::testing::Message() << "t " << cell.show_time << " cell " << cell.x << "," << cell.y);
    clear_whole_canvas();
    interference_background(frame, at(cell.show_time));
    expect_colour_near(canvas[cell.x][cell.y], cell.expected, four_places);
  }
}

TEST_F(InterferenceBackground, RedVioletOnlyAndOnlyAtBackgroundDepth) {
  const Rgb marker{0.9f, 0.9f, 0.9f};
  place_background_probes(marker);
  for (const float t : {0.0f, 0.37f, 415.2f, 470.9f}) {
    interference_background(frame, at(t));
    expect_colour_near(canvas[3][3], marker, 0.0);
    EXPECT_EQ(depth_buffer[3][3], -899.0f);
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) {
        if (x == 3 && y == 3) continue;
        const Rgb c = canvas[x][y];
        EXPECT_EQ(depth_buffer[x][y], background_depth);
        EXPECT_EQ(c.g, 0.0f);
        EXPECT_GE(c.r, 0.0f);
        EXPECT_LE(c.r, 1.0f);
        EXPECT_LE(c.b, 0.2f);
      }
    }
    expect_hidden_border_untouched(marker);
  }
}

}  // namespace
}  // namespace vexmorine::testing
