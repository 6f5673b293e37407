#pragma once
// A clean frame for every effect test: cleared buffers, a silent platform
// whose spectrum the test sets, beat_level 0.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/frame_cycle.h"
#include "app/show_platform.h"
#include "display/frame_buffers.h"
#include "render3d/vector_math.h"

namespace vexmorine::testing {

class SpectrumOnlyPlatform : public ShowPlatform {
 public:
  Spectrum spectrum{};

  std::uint32_t read_clock() override { return 0; }
  const Spectrum& read_spectrum() override { return spectrum; }
  PresentResult present_cells(const std::uint8_t*, const std::uint16_t*) override { return PresentResult::keep_going; }
  int read_key() override { return -1; }
  void set_title(const char*) override {}
};

class EffectTest : public ::testing::Test {
 protected:
  SpectrumOnlyPlatform platform;

  void SetUp() override {
    attach_platform(&platform);
    clear_whole_canvas();
  }
  void TearDown() override { attach_platform(nullptr); }

  // Every cell, column 80 and row 50 included, to black at depth -10000.
  static void clear_whole_canvas() {
    for (int x = 0; x < canvas_columns; ++x) {
      for (int y = 0; y < canvas_rows; ++y) {
        canvas[x][y] = {0.0f, 0.0f, 0.0f};
        depth_buffer[x][y] = empty_depth;
      }
    }
  }
};

// Half a unit of the last printed place, so that a value printed as 0.8684
// accepts anything that rounds to it.
inline constexpr double four_places = 0.5e-4 + 1e-9;
inline constexpr double three_places = 0.5e-3 + 1e-9;

inline void expect_colour_near(Rgb actual, Rgb expected, double tolerance) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// The probes of the background rule: cell (3, 3) nearer than a background
// (depth -899), cell (4, 4) already at background depth, and column 80 and
// row 50, which no background may reach, all holding `marker`.
inline void place_background_probes(Rgb marker) {
  canvas[3][3] = marker;
  depth_buffer[3][3] = -899.0f;
  canvas[4][4] = marker;
  depth_buffer[4][4] = background_depth;
  for (int x = 0; x < canvas_columns; ++x) canvas[x][50] = marker;
  for (int y = 0; y < canvas_rows; ++y) canvas[80][y] = marker;
}

// Column 80 and row 50 still hold `marker` at depth -10000: a background
// effect never reaches them.
inline void expect_hidden_border_untouched(Rgb marker) {
  for (int x = 0; x < canvas_columns; ++x) {
    expect_colour_near(canvas[x][50], marker, 0.0);
    EXPECT_EQ(depth_buffer[x][50], empty_depth);
  }
  for (int y = 0; y < canvas_rows; ++y) {
    expect_colour_near(canvas[80][y], marker, 0.0);
    EXPECT_EQ(depth_buffer[80][y], empty_depth);
  }
}

inline void expect_vertex_near(Vec3 actual, Vec3 expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace vexmorine::testing
