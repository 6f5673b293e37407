#include "effects/cube_cluster_ring.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "effects/scenes.h"
#include "effects_fixture.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine::testing {
namespace {

struct ClusterAtTimeZero {
  int k;
  Vec3 centre;
  float half_size;
  float blue;
};

// show_time 0, beat_level 0: sizes and blues to two and three places.
const ClusterAtTimeZero clusters[] = {
    {1, {25, 0, 0}, 12.70f, 0.770f},
    {2, {0, -25, 0}, 7.92f, 0.292f},
    {3, {-25, 0, 0}, 5.05f, 0.005f},
    {4, {0, 25, 0}, 6.73f, 0.173f},
};

TEST(CubeCluster, CentresSizesAndBluesAtTimeZero) {
  for (const ClusterAtTimeZero& expected : clusters) {
    SCOPED_TRACE(::testing::Message() << "cluster " << expected.k);
    const CubeCluster cluster = cube_cluster(expected.k, 0.0f, 0.0f);
    // The float pi leaves about 1e-6 where an exact 0 would stand.
    expect_vertex_near(cluster.centre, expected.centre, 5e-6);
    EXPECT_NEAR(cluster.half_size, expected.half_size, 0.005 + 1e-6);
    EXPECT_NEAR(cluster.blue, expected.blue, 0.0005 + 1e-6);
  }
  EXPECT_NEAR(cube_cluster(1, 0.0f, 0.0f).centre.y, -1.09e-6, 0.01e-6);
}

Mat3 identity() { return rotation_matrix(0.0f, 0.0f, 0.0f); }

TEST(CubeCluster, FirstCentreCubeBoxAtTimeZero) {
  const CubeCluster cluster = cube_cluster(1, 0.0f, 0.0f);
  Vec3 low{1e9f, 1e9f, 1e9f};
  Vec3 high{-1e9f, -1e9f, -1e9f};
  for (const float x : {-1.0f, 1.0f}) {
    for (const float y : {-1.0f, 1.0f}) {
      for (const float z : {-1.0f, 1.0f}) {
        const Vec3 p = cluster_vertex(identity(), cluster.centre, cluster.half_size, {0, 0, 0}, {x, y, z});
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
      }
    }
  }
  expect_vertex_near(low, {12.30f, -12.70f, -12.70f}, 0.005 + 1e-6);
  expect_vertex_near(high, {37.70f, 12.70f, 12.70f}, 0.005 + 1e-6);
}

// At an odd multiple of pi the centre cube is smallest and yellow-to-green
// (blue 0); at an even multiple it is largest and fully blue.
TEST(CubeCluster, PulseExtremes) {
  const float smallest_beat = static_cast<float>((3.14159265358979 - 1.0) / 2.0);
  const CubeCluster smallest = cube_cluster(1, 0.0f, smallest_beat);
  EXPECT_NEAR(smallest.half_size, 5.0, 1e-5);
  EXPECT_NEAR(smallest.blue, 0.0, 1e-6);
  const float largest_time = static_cast<float>((2.0 * 3.14159265358979 - 2.0) / 5.0);
  const CubeCluster largest = cube_cluster(2, largest_time, 0.0f);
  EXPECT_NEAR(largest.half_size, 15.0, 1e-5);
  EXPECT_NEAR(largest.blue, 1.0, 1e-6);
}

TEST(CubeCluster, TurnsAboutItsOwnCentreThenAboutTheOrigin) {
  // A quarter turn about the third axis: (x, y) -> (y, -x).
  const Mat3 quarter = rotation_matrix(0.0f, 0.0f, static_cast<float>(3.14159265358979 / 2.0));
  const Vec3 p = cluster_vertex(quarter, {25, 0, 0}, 3.0f, {10, 0, 0}, {1, 1, 1});
  // local (13, 3, 3) -> (3, -13, 3) + (25, 0, 0) -> (28, -13, 3) -> (-13, -28, 3)
  expect_vertex_near(p, {-13, -28, 3}, 1e-5);
}

using CubeClusterRing = EffectTest;

// At 2.5 s with beat level 0.35: 1528 cells of the four clusters, centre
// cubes (1, 1, blue) and satellites (0, 1, blue) scaled by the light; the
// middle of the ring stays empty.
TEST_F(CubeClusterRing, WorkedCellsAtTwoAndAHalfSeconds) {
  beat_level = 0.35f;
  cube_cluster_ring(frame, at(2.5f));
  expect_worked_frame(frame, {1528, {321.1894f, 587.0021f, 150.6295f}},
                      {
                          {37, 0, {0.6441f, 0.6441f, 0.2967f}, 23.0268f},
                          {60, 12, {0.7467f, 0.7467f, 0.3499f}, -4.8495f},
                          {30, 4, {0.0094f, 0.0094f, 0.0043f}, 25.3251f},
                          {10, 36, {0.0f, 0.6188f, 0.0367f}, 17.9920f},
                          {45, 42, {0.0f, 0.0193f, 0.0012f}, 0.4360f},
                          {37, 24, {0.0f, 0.0f, 0.0f}, empty_depth},
                      });
}

// Every drawn cell has one of the two cluster colours scaled by its light:
// centre cubes (1, 1, blue) or satellites (0, 1, blue).
TEST_F(CubeClusterRing, DrawsOnlyClusterColours) {
  cube_cluster_ring(frame, at(0.0f));
  int drawn = 0;
  for (int x = 0; x < canvas_columns; ++x) {
    for (int y = 0; y < canvas_rows; ++y) {
      if (depth_buffer[x][y] == empty_depth) continue;
      ++drawn;
      const Rgb c = canvas[x][y];
      EXPECT_TRUE(c.r == 0.0f || c.r == c.g) << x << "," << y;
      EXPECT_LE(c.b, c.g);
    }
  }
  EXPECT_GT(drawn, 200);
}

}  // namespace
}  // namespace vexmorine::testing
