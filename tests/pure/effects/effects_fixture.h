#pragma once
// A clean frame for every effect test: every cell black at empty depth, a
// fixed spectrum the test sets, beat level 0. A scene is called with the
// frame and a moment built here: no platform, nothing to reset.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "display/frame_buffers.h"
#include "effects/moment.h"
#include "render3d/vector_math.h"
#include "spectrum/spectrum.h"

namespace vexmorine::testing {

// Every cell, column 80 and row 50 included, black at depth -10000.
inline std::unique_ptr<Frame> cleared_frame() {
  auto frame = std::make_unique<Frame>();
  for (int x = 0; x < canvas_columns; ++x) {
    for (int y = 0; y < canvas_rows; ++y) {
      frame->canvas[x][y] = {0.0f, 0.0f, 0.0f};
      frame->depth_buffer[x][y] = empty_depth;
    }
  }
  return frame;
}

inline bool same_frame(const Frame& a, const Frame& b) { return std::memcmp(&a, &b, sizeof(Frame)) == 0; }

// Half a unit of the last printed place, so that a value printed as 0.8684
// accepts anything that rounds to it.
inline constexpr double four_places = 0.5e-4 + 1e-9;
inline constexpr double three_places = 0.5e-3 + 1e-9;

inline void expect_colour_near(Rgb actual, Rgb expected, double tolerance) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// A cell of a drawn frame as a worked value: its colour and depth, to four
// places.
struct WorkedCell {
  int x, y;
  Rgb colour;
  float depth;
};

// What a scene drew in the picture's 80 x 50 cells: how many cells are
// nearer than the background, and their colours added up, to four places.
struct WorkedDrawing {
  int cells;
  Rgb colour_sum;
};

// The frame holds the worked drawing and every worked cell.
inline void expect_worked_frame(const Frame& frame, WorkedDrawing drawing, std::initializer_list<WorkedCell> cells) {
  int drawn = 0;
  double r = 0, g = 0, b = 0;
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      if (frame.depth_buffer[x][y] <= background_depth) continue;
      ++drawn;
      r += frame.canvas[x][y].r;
      g += frame.canvas[x][y].g;
      b += frame.canvas[x][y].b;
    }
  }
  EXPECT_EQ(drawn, drawing.cells);
  EXPECT_NEAR(r, drawing.colour_sum.r, four_places);
  EXPECT_NEAR(g, drawing.colour_sum.g, four_places);
  EXPECT_NEAR(b, drawing.colour_sum.b, four_places);
  for (const WorkedCell& cell : cells) {
    SCOPED_TRACE(::testing::Message() << "cell (" << cell.x << ", " << cell.y << ")");
    expect_colour_near(frame.canvas[cell.x][cell.y], cell.colour, four_places);
    EXPECT_NEAR(frame.depth_buffer[cell.x][cell.y], cell.depth, four_places);
  }
}

class EffectTest : public ::testing::Test {
 protected:
  FixedSpectrum source;
  float beat_level = 0.0f;
  std::unique_ptr<Frame> frame_storage = cleared_frame();
  Frame& frame = *frame_storage;
  Rgb (&canvas)[canvas_columns][canvas_rows] = frame.canvas;
  float (&depth_buffer)[canvas_columns][canvas_rows] = frame.depth_buffer;

  // The moment at show time t with the fixture's beat level and spectrum.
  Moment at(float t) { return Moment{t, beat_level, source}; }

  void clear_whole_canvas() { frame = *cleared_frame(); }

  // The probes of the background rule: cell (3, 3) nearer than a background
  // (depth -899), cell (4, 4) already at background depth, and column 80 and
  // row 50, which no background may reach, all holding `marker`.
  void place_background_probes(Rgb marker) {
    canvas[3][3] = marker;
    depth_buffer[3][3] = -899.0f;
    canvas[4][4] = marker;
    depth_buffer[4][4] = background_depth;
    for (int x = 0; x < canvas_columns; ++x) canvas[x][50] = marker;
    for (int y = 0; y < canvas_rows; ++y) canvas[80][y] = marker;
  }

  // Column 80 and row 50 still hold `marker` at depth -10000: a background
  // effect never reaches them.
  void expect_hidden_border_untouched(Rgb marker) {
    for (int x = 0; x < canvas_columns; ++x) {
      expect_colour_near(canvas[x][50], marker, 0.0);
      EXPECT_EQ(depth_buffer[x][50], empty_depth);
    }
    for (int y = 0; y < canvas_rows; ++y) {
      expect_colour_near(canvas[80][y], marker, 0.0);
      EXPECT_EQ(depth_buffer[80][y], empty_depth);
    }
  }
};

inline void expect_vertex_near(Vec3 actual, Vec3 expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace vexmorine::testing
