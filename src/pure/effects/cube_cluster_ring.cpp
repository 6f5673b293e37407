// Four clusters of seven flat-lit cubes on a ring of radius 25. Each cluster
// spins about its centre and the ring about the origin, both by
// rotation_matrix(t, t, t); the centre cubes pulse with time and beat, each
// cluster a radian of phase after the one before.
#include "effects/cube_cluster_ring.h"

#include "effects/effect_maths.h"
#include "effects/scenes.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine {
namespace {

struct ClusterCube {
  bool is_centre;  // scale half_size and colour (1, 1, blue); else 3 and (0, 1, blue)
  Vec3 offset;
};

// Drawing order within a cluster: centre, then +x, -x, +y, -y, +z, -z.
constexpr ClusterCube cluster_cubes[7] = {
    {true, {0.0f, 0.0f, 0.0f}},    {false, {10.0f, 0.0f, 0.0f}},  {false, {-10.0f, 0.0f, 0.0f}},
    {false, {0.0f, 10.0f, 0.0f}},  {false, {0.0f, -10.0f, 0.0f}}, {false, {0.0f, 0.0f, 10.0f}},
    {false, {0.0f, 0.0f, -10.0f}},
};
constexpr float satellite_scale = 3.0f;

Vec3 add(Vec3 a, Vec3 b) {
  return {static_cast<float>(static_cast<double>(a.x) + b.x), static_cast<float>(static_cast<double>(a.y) + b.y),
          static_cast<float>(static_cast<double>(a.z) + b.z)};
}

}  // namespace

CubeCluster cube_cluster(int k, float t, float beat) {
  const double kd = k;
  const float angle = static_cast<float>(2.0 * kd * pi * 0.25);
  CubeCluster cluster{};
  cluster.centre = {static_cast<float>(25.0 * effects::rounded_sin(angle)),
                    static_cast<float>(25.0 * effects::rounded_cos(angle)), 0.0f};
  cluster.half_size = static_cast<float>(10.0 + 5.0 * effects::rounded_cos(5.0 * t + kd + 2.0 * beat));
  cluster.blue = static_cast<float>((cluster.half_size - 5.0) / 10.0);
  return cluster;
}

Vec3 cluster_vertex(const Mat3& turn, Vec3 centre, float scale, Vec3 offset, Vec3 v) {
  const Vec3 local = add({scale * v.x, scale * v.y, scale * v.z}, offset);
  return transform_point(turn, add(transform_point(turn, local), centre));
}

void cube_cluster_ring(Frame& frame, const Moment& moment) {
  const float t = moment.show_time;
  const Mat3 turn = rotation_matrix(t, t, t);
  // A longer focal length than the single cubes: the ring is wider.
  const Camera camera{scene_light, 150.0f};
  for (int k = 1; k <= 4; ++k) {
    const CubeCluster cluster = cube_cluster(k, t, moment.beat_level);
    // Triangle by triangle, each through the seven cubes of the cluster.
    for (const Triangle& source : unit_cube) {
      for (const ClusterCube& cube : cluster_cubes) {
        const float scale = cube.is_centre ? cluster.half_size : satellite_scale;
        Triangle placed;
        for (int corner = 0; corner < 3; ++corner) {
          placed.vertex[corner] = cluster_vertex(turn, cluster.centre, scale, cube.offset, source.vertex[corner]);
        }
        draw_triangle(frame, camera, placed, cube.is_centre ? 1.0f : 0.0f, 1.0f, cluster.blue);
      }
    }
  }
}

}  // namespace vexmorine
