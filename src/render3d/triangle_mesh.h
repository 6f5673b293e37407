#pragma once
// The triangle table: slot 0 is the scratch slot that a scene fills before each
// draw_triangle(0, ...); slots 1 to 12 hold the unit cube (half-edge 1,
// centred on the origin) written by build_cube_mesh.
#include "render3d/vector_math.h"

namespace vexmorine {

struct Triangle {
  Vec3 vertex[3];
};

inline constexpr int triangle_table_size = 30000;
inline constexpr int cube_first_slot = 1;
inline constexpr int cube_last_slot = 12;

// All zero at start; slots 1..12 written by build_cube_mesh, slot 0 by scenes
// (and changed back by draw_triangle, which separates equal coordinates).
extern Triangle triangle_table[triangle_table_size];

// Writes the twelve cube triangles into slots 1 to 12; nothing else.
void build_cube_mesh();

}  // namespace vexmorine
