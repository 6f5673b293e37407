#include "effects/wave_surface_finale.h"

#include <cmath>

#include "effects/scenes.h"
#include "effects_fixture.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine::testing {
namespace {

struct HeightCase {
  float x, y, t;
  double expected;
  double tolerance;
};

TEST(WaveHeight, Cases) {
  const HeightCase cases[] = {
      {0, 2, 0, 1.2622, four_places},
      // cos(x/4 - t) = cos(pi/2 - 0) vanishes: x = 2 pi.
      {6.28318530f, 5, 0, 0.0, 1e-6},
      // sin(y/4 + t) vanishes at y = 0, t = 0.
      {3, 0, 0, 0.0, 0.0},
      // x = y = t = 0 except sin: (cos 0 + 2) cos 0 sin(1) cos(0) with y = 4.
      {-4, 4, 0, 3.0 * std::cos(-1.0) * std::sin(1.0) * 1.0, 1e-6},
  };
  for (const HeightCase& c : cases) {
    EXPECT_NEAR(wave_height(c.x, c.y, c.t), c.expected, c.tolerance) << c.x << "," << c.y << "," << c.t;
  }
}

TEST(WaveHeight, NeverBeyondThreeTimesTheAmplitudeTerm) {
  for (const float t : {0.0f, 1.5f, 3.14159274f, 450.0f}) {
    const double amplitude = std::cos(double{t}) + 2.0;
    for (float x = -15; x <= 16; x += 0.5f) {
      for (float y = -15; y <= 16; y += 0.5f) {
        EXPECT_LE(std::fabs(wave_height(x, y, t)), amplitude + 1e-6);
      }
    }
  }
}

struct SurfacePoint {
  float c, b;
  Vec3 expected;
};

TEST(WaveSurface, WorkedPointsAtTimeZero) {
  const CubeTurns turns = wave_finale_turns(0.0f, 0.0f);
  const SurfacePoint points[] = {
      {0, 2, {-10.010f, -19.117f, 0.961f}},
      {0, 0, {-10.010f, -8.784f, -4.790f}},
      {-15, -15, {-85.010f, 29.313f, -69.439f}},
  };
  for (const SurfacePoint& p : points) {
    SCOPED_TRACE(::testing::Message() << "grid " << p.c << "," << p.b);
    expect_vertex_near(wave_surface_point(turns, p.c, p.b, 0.0f), p.expected, three_places);
  }
}

TEST(WaveSurface, CubeVertexAtTimeZero) {
  const CubeTurns turns = wave_finale_turns(0.0f, 0.0f);
  EXPECT_EQ(turns.scale, 5.0f);
  expect_vertex_near(turned_cube_vertex(turns, {1, 1, 1}), {-1.506f, 0.316f, 5.870f}, three_places);
}

using WaveSurfaceFinale = EffectTest;

TEST_F(WaveSurfaceFinale, BackgroundSurfaceAndCube) {
  wave_surface_finale(frame, at(0.0f));
  int white = 0;
  int green = 0;
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      if (depth_buffer[x][y] == background_depth) continue;
      const Rgb c = canvas[x][y];
      if (c.r == c.g && c.g == c.b) {
        ++white;
      } else {
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(c.b, 0.0f);
        ++green;
      }
    }
  }
  EXPECT_GT(white, 100);
  EXPECT_GT(green, 0);
}

// The cube comes last, seen with the scene light at focal length 100: drawn
// again over the finished frame it finds every one of its cells already its
// own (equal depth passes and writes the same colour).
TEST_F(WaveSurfaceFinale, CubeComesLastUnderTheSceneLight) {
  beat_level = 0.2f;
  wave_surface_finale(frame, at(3.0f));
  const std::unique_ptr<Frame> again = std::make_unique<Frame>(frame);
  draw_turned_cube(*again, Camera{scene_light, 100.0f}, wave_finale_turns(3.0f, 0.2f), 0.0f, 1.0f, 0.0f);
  EXPECT_TRUE(same_frame(frame, *again));
}

}  // namespace
}  // namespace vexmorine::testing
