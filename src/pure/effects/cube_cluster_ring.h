#pragma once
// The clusters of the cube cluster ring, apart from the drawing so that the
// geometry can be checked on its own. Cluster k (1 to 4) stands at angle
// k pi/2 on a ring of radius 25; its centre cube has half-size
// 10 + 5 cos(5 t + k + 2 beat) and blue (half_size - 5) / 10. Six satellites
// of half-size 3 stand 10 units out on the cluster's axes.
#include "render3d/vector_math.h"

namespace vexmorine {

struct CubeCluster {
  Vec3 centre;      // on the ring, before the ring's turn
  float half_size;  // of the centre cube, 5 to 15
  float blue;       // of every cube of the cluster, 0 to 1
};

CubeCluster cube_cluster(int k, float show_time, float beat);

// turn * (turn * (scale v + offset) + cluster centre): the cluster spins about
// its own centre and the ring about the origin, by the same turn.
Vec3 cluster_vertex(const Mat3& turn, Vec3 centre, float scale, Vec3 offset, Vec3 v);

}  // namespace vexmorine
