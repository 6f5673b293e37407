/*
 * Builds the cube mesh, maps each of its triangles' vertices through the CubeTurns chain and
 * rasterises them one by one. Slot 0 of the triangle table serves as scratch space and is
 * overwritten for every triangle.
 */
#include "effects/turned_cube.h"

#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine {

Vec3 turned_cube_vertex(const CubeTurns& turns, Vec3 v) {
  const Vec3 scaled{turns.scale * v.x, turns.scale * v.y, turns.scale * v.z};
  Vec3 spun = transform_point(turns.spin, scaled);
  // The shift is added in double and rounded back to a float before the swing.
  spun.x = static_cast<float>(static_cast<double>(spun.x) + turns.shift);
  return transform_point(turns.view, transform_point(turns.swing, spun));
}

void draw_turned_cube(const CubeTurns& turns, float red, float green, float blue) {
  build_cube_mesh();
  for (int slot = cube_first_slot; slot <= cube_last_slot; ++slot) {
    // The source triangle is copied out before slot 0 is overwritten, and its vertices are read
    // from the copy.
    const Triangle source = triangle_table[slot];
    for (int corner = 0; corner < 3; ++corner) {
      triangle_table[0].vertex[corner] = turned_cube_vertex(turns, source.vertex[corner]);
    }
    draw_triangle(0, red, green, blue);
  }
}

}  // namespace vexmorine
