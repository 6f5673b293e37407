/*
 * Tests the canvas filters over the 80 x 50 shown cells. blur_canvas replaces each inner cell with
 * the mean of its 3 x 3 neighbourhood, reading the canvas as it was before filtering. It leaves
 * the shown edge cells, the depth buffer and column 80 / row 50 untouched. invert_canvas sets each
 * channel to 1 minus its value, without clamping, in the shown cells only.
 */
#include "effects/scenes.h"
#include "effects_fixture.h"

namespace vexmorine::testing {
namespace {

using BlurCanvas = EffectTest;

struct BlurSpot {
  int x, y;           // the bright cell, value 1 on a black canvas
  int low_x, high_x;  // the cells that receive a ninth
  int low_y, high_y;
  bool keeps_itself;  // a border cell is not averaged
};

TEST_F(BlurCanvas, OneBrightCellSpreadsANinth) {
  // The centre spot spreads a ninth over itself and its eight neighbours. An edge spot keeps its
  // value and gives a ninth only to the inner cells beside it; the corner (79, 0) reaches just
  // (78, 1).
  const BlurSpot spots[] = {
      {40, 25, 39, 41, 24, 26, false},
      {0, 25, 1, 1, 24, 26, true},
      {40, 49, 39, 41, 48, 48, true},
      {79, 0, 78, 78, 1, 1, true},
  };
  for (const BlurSpot& spot : spots) {
    SCOPED_TRACE(::testing::Message() << "bright " << spot.x << "," << spot.y);
    // A fresh canvas per spot, since each blur spreads values.
    clear_whole_canvas();
    canvas[spot.x][spot.y] = {1.0f, 0.5f, 0.25f};
    blur_canvas(frame, at(0.0f));
    for (int x = 0; x < canvas_columns; ++x) {
      for (int y = 0; y < canvas_rows; ++y) {
        Rgb expected{0.0f, 0.0f, 0.0f};
        if (x == spot.x && y == spot.y && spot.keeps_itself) {
          expected = {1.0f, 0.5f, 0.25f};
        } else if (x >= spot.low_x && x <= spot.high_x && y >= spot.low_y && y <= spot.high_y) {
          expected = {1.0f / 9.0f, 0.5f / 9.0f, 0.25f / 9.0f};
        }
        // Exact equality holds because the other eight terms are zero, so each sum is exactly the
        // spot's value divided by 9.
        expect_colour_near(canvas[x][y], expected, 0.0);
      }
    }
  }
}

TEST_F(BlurCanvas, AveragesTheCanvasAsItWasAndLeavesDepthAndBeyondAlone) {
  // A horizontal ramp: the average of a linear ramp is its middle value, which
  // only holds if every average reads the unfiltered neighbours.
  for (int x = 0; x < canvas_columns; ++x) {
    for (int y = 0; y < canvas_rows; ++y) {
      canvas[x][y] = {static_cast<float>(x) / 8.0f, static_cast<float>(y) / 8.0f, 1.0f};
      // Every depth is different, so any change to the depth buffer would show.
      depth_buffer[x][y] = static_cast<float>(x * 100 + y);
    }
  }
  // Value 50 past the screen would spoil any mean that read it.
  for (int y = 0; y < canvas_rows; ++y) canvas[80][y] = {50.0f, 50.0f, 50.0f};
  for (int x = 0; x < canvas_columns; ++x) canvas[x][50] = {50.0f, 50.0f, 50.0f};
  blur_canvas(frame, at(0.0f));
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      // The tolerance covers float rounding in the mean. Edge cells keep their values exactly.
      expect_colour_near(canvas[x][y], {static_cast<float>(x) / 8.0f, static_cast<float>(y) / 8.0f, 1.0f}, 1e-6);
      EXPECT_EQ(depth_buffer[x][y], static_cast<float>(x * 100 + y));
    }
  }
  for (int y = 0; y < canvas_rows; ++y) EXPECT_EQ(canvas[80][y].r, 50.0f);
  for (int x = 0; x < canvas_columns; ++x) EXPECT_EQ(canvas[x][50].g, 50.0f);
}

using InvertCanvas = EffectTest;

TEST_F(InvertCanvas, EmptyBecomesWhiteAndBackAgain) {
  // A black canvas becomes 1 - 0 = 1 everywhere, and a second pass brings it back to 0.
  invert_canvas(frame, at(0.0f));
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) expect_colour_near(canvas[x][y], {1, 1, 1}, 0.0);
  }
  invert_canvas(frame, at(0.0f));
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) expect_colour_near(canvas[x][y], {0, 0, 0}, 0.0);
  }
}

TEST_F(InvertCanvas, NoClampAndNothingBeyondTheScreen) {
  canvas[5][5] = {1.5f, -0.25f, 0.75f};
  canvas[80][5] = {0.25f, 0.25f, 0.25f};
  canvas[5][50] = {0.25f, 0.25f, 0.25f};
  depth_buffer[5][5] = 12.0f;
  invert_canvas(frame, at(0.0f));
  // 1 - 1.5 = -0.5 and 1 - (-0.25) = 1.25 show no clamping on either side.
  expect_colour_near(canvas[5][5], {-0.5f, 1.25f, 0.25f}, 0.0);
  expect_colour_near(canvas[80][5], {0.25f, 0.25f, 0.25f}, 0.0);
  expect_colour_near(canvas[5][50], {0.25f, 0.25f, 0.25f}, 0.0);
  EXPECT_EQ(depth_buffer[5][5], 12.0f);
  // The depth of the border cell stays at the cleared empty_depth.
  EXPECT_EQ(depth_buffer[80][5], empty_depth);
}

}  // namespace
}  // namespace vexmorine::testing
