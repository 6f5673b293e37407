#pragma once
// Triangles and the unit cube (half-edge 1, centred on the origin) as a value:
// twelve triangles, two per face.
#include <array>

#include "render3d/vector_math.h"

namespace vexmorine {

struct Triangle {
  Vec3 vertex[3];
};

inline constexpr int cube_triangle_count = 12;
using CubeMesh = std::array<Triangle, cube_triangle_count>;

// The winding is mixed, which the two-sided shading of the rasteriser makes
// harmless. Faces in order: z = +1, z = -1, x = +1, x = -1, y = +1, y = -1.
extern const CubeMesh unit_cube;

}  // namespace vexmorine
