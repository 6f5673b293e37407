#include "effects/scenes.h"
#include "effects_fixture.h"

namespace vexmorine::testing {
namespace {

class PetalField : public EffectTest {
 protected:
  // The moment of the worked values: t = 312.7, beat 0.3, bin 3 = 0.6.
  void draw_worked_moment() {
    source.spectrum[3] = 0.6f;
    beat_level = 0.3f;
    petal_field(frame, at(312.7f));
  }
};

struct PetalCell {
  int x, y;
  Rgb expected;
};

TEST_F(PetalField, WorkedCells) {
  const PetalCell cells[] = {
      {0, 0, {0.1192f, 0.5214f, 0.8375f}},
      {40, 25, {1.0f, 0.9921f, 0.3687f}},
      {79, 49, {0.1655f, 0.1245f, 0.9993f}},
  };
  draw_worked_moment();
  for (const PetalCell& cell : cells) {
    SCOPED_TRACE(::testing::Message() << "cell " << cell.x << "," << cell.y);
    expect_colour_near(canvas[cell.x][cell.y], cell.expected, four_places);
  }
}

TEST_F(PetalField, CoversTheScreenAndKeepsNearerCells) {
  const Rgb marker{0.25f, 0.5f, 0.75f};
  place_background_probes(marker);

  draw_worked_moment();

  EXPECT_EQ(depth_buffer[3][3], -899.0f);
  expect_colour_near(canvas[3][3], marker, 0.0);
  EXPECT_EQ(depth_buffer[4][4], background_depth);
  EXPECT_NE(canvas[4][4].r, marker.r);
  int painted = 0;
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) painted += depth_buffer[x][y] == background_depth ? 1 : 0;
  }
  EXPECT_EQ(painted, screen_cells - 1);
  expect_hidden_border_untouched(marker);
}

// Only red carries the beat; green and blue stay put when it changes.
TEST_F(PetalField, BeatShiftsRedAlone) {
  petal_field(frame, at(5.0f));
  const Rgb quiet = canvas[17][9];
  beat_level = 0.4f;
  petal_field(frame, at(5.0f));
  const Rgb loud = canvas[17][9];
  EXPECT_NE(quiet.r, loud.r);
  EXPECT_EQ(quiet.g, loud.g);
  EXPECT_EQ(quiet.b, loud.b);
}

}  // namespace
}  // namespace vexmorine::testing
