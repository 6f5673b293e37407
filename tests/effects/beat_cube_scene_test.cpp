/*
 * Checks the beat-driven cube in two ways: beat_cube_turns directly, by its half-edge and two
 * turned corners at time zero, and beat_cube_scene in a fixture frame, against its colour and
 * depth rules and then cell for cell against a frame built from the interference background plus
 * draw_turned_cube.
 */
#include "effects/beat_cube_scene.h"

#include "effects/scenes.h"
#include "effects_fixture.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine::testing {
namespace {

TEST(BeatCube, WorkedVerticesAtTimeZero) {
  const CubeTurns turns = beat_cube_turns(0.0f, 0.0f);
  EXPECT_EQ(turns.scale, 10.0f);
  expect_vertex_near(turned_cube_vertex(turns, {1, 1, 1}), {-3.012f, -14.288f, 3.590f}, three_places);
  expect_vertex_near(turned_cube_vertex(turns, {1, -1, 1}), {-13.818f, 0.481f, 11.658f}, three_places);
}

// The half-edge is 10 * (1 + beat) whatever the time: 0.5 gives 15, -0.25 gives 7.5.
TEST(BeatCube, HalfEdgeGrowsTenPerUnitOfBeat) {
  EXPECT_EQ(beat_cube_turns(3.0f, 0.5f).scale, 15.0f);
  EXPECT_EQ(beat_cube_turns(3.0f, -0.25f).scale, 7.5f);
}

using BeatCubeScene = EffectTest;

TEST_F(BeatCubeScene, BackgroundThenLightGreenCube) {
  beat_cube_scene(frame, at(0.0f));
  int cube_cells = 0;
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      const Rgb c = canvas[x][y];
      // Cells left at background depth belong to the background alone, which puts no green there.
      if (depth_buffer[x][y] == background_depth) {
        EXPECT_EQ(c.g, 0.0f);
        continue;
      }
      ++cube_cells;
      EXPECT_GT(depth_buffer[x][y], background_depth);
      // The cube's colour keeps r = b = 0.3 * g, the 0.3, 1.0, 0.3 passed to draw_turned_cube
      // below.
      EXPECT_NEAR(c.r, 0.3 * c.g, 1e-6);
      EXPECT_EQ(c.r, c.b);
    }
  }
  // Without a floor, a cube that drew nothing would pass.
  EXPECT_GT(cube_cells, 100);
}

// Exactly the background, then the cube of beat_cube_turns seen with the
// scene light at focal length 100.
TEST_F(BeatCubeScene, IsTheBackgroundAndTheTurnedCube) {
  // The scene takes the beat from beat_level, so the expected frame is built with the same 0.3.
  beat_level = 0.3f;
  beat_cube_scene(frame, at(2.5f));
  const std::unique_ptr<Frame> expected = cleared_frame();
  interference_background(*expected, at(2.5f));
  draw_turned_cube(*expected, Camera{scene_light, 100.0f}, beat_cube_turns(2.5f, 0.3f), 0.3f, 1.0f, 0.3f);
  EXPECT_TRUE(same_frame(frame, *expected));
}

}  // namespace
}  // namespace vexmorine::testing
