/*
 * Tests the beat cube. beat_cube_turns turns a time and a beat level into a rotation and a
 * half-edge scale. turned_cube_vertex maps unit-cube corners through those turns. beat_cube_scene
 * draws an interference background at background_depth and then the cube nearer than it, lit in
 * light green. The tests use worked vertices, worked scales and a worked frame from the shared
 * effect fixture.
 */
#include "effects/beat_cube_scene.h"

#include "effects/scenes.h"
#include "effects_fixture.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine::testing {
namespace {

TEST(BeatCube, WorkedVerticesAtTimeZero) {
  // At time 0 and beat 0 the scale is exactly 10, and two corners land at the worked positions to
  // three places.
  const CubeTurns turns = beat_cube_turns(0.0f, 0.0f);
  EXPECT_EQ(turns.scale, 10.0f);
  expect_vertex_near(turned_cube_vertex(turns, {1, 1, 1}), {-3.012f, -14.288f, 3.590f}, three_places);
  expect_vertex_near(turned_cube_vertex(turns, {1, -1, 1}), {-13.818f, 0.481f, 11.658f}, three_places);
}

TEST(BeatCube, HalfEdgeGrowsTenPerUnitOfBeat) {
  // The scale is 10 + 10 * beat: 10 + 5 = 15 and 10 - 2.5 = 7.5. The time, 3, does not enter it.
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
      // Background cells are recognised by sitting exactly at background_depth, and they carry no
      // green.
      if (depth_buffer[x][y] == background_depth) {
        EXPECT_EQ(c.g, 0.0f);
        continue;
      }
      ++cube_cells;
      EXPECT_GT(depth_buffer[x][y], background_depth);
      // Cube cells are (0.3, 1, 0.3) scaled by the light, so red is 0.3 of green and equals blue.
      // The tolerance absorbs float rounding.
      EXPECT_NEAR(c.r, 0.3 * c.g, 1e-6);
      EXPECT_EQ(c.r, c.b);
    }
  }
  // The lower bound makes an undrawn cube fail.
  EXPECT_GT(cube_cells, 100);
}

// At 2.5 s with beat level 0.3: the cube covers 953 cells, light green
// (0.3, 1, 0.3) scaled by the light, over the interference background.
TEST_F(BeatCubeScene, WorkedCellsAtTwoAndAHalfSeconds) {
  beat_level = 0.3f;
  beat_cube_scene(frame, at(2.5f));
  // expect_worked_frame counts only cells nearer than background_depth, so the 953 cells are the
  // cube alone. The last two probes are background cells with zero green.
  expect_worked_frame(frame, {953, {65.9629f, 219.8763f, 65.9629f}},
                      {
                          {38, 21, {0.0632f, 0.2107f, 0.0632f}, 14.3838f},
                          {35, 23, {0.0621f, 0.2072f, 0.0621f}, 13.9479f},
                          {42, 18, {0.0647f, 0.2156f, 0.0647f}, 14.9212f},
                          {0, 0, {0.3659f, 0.0f, 0.0732f}, background_depth},
                          {21, 21, {0.3087f, 0.0f, 0.0617f}, background_depth},
                      });
}

}  // namespace
}  // namespace vexmorine::testing
