/*
 * Maps each unit-cube vertex through the CubeTurns chain and draws the cube one triangle at a
 * time, turning all three corners before each draw_triangle call.
 */
#include "effects/turned_cube.h"

namespace vexmorine {

Vec3 turned_cube_vertex(const CubeTurns& turns, Vec3 v) {
  const Vec3 scaled{turns.scale * v.x, turns.scale * v.y, turns.scale * v.z};
  Vec3 spun = transform_point(turns.spin, scaled);
  // The shift is added in double after the spin and only to x, so it moves the cube without
  // turning with it.
  spun.x = static_cast<float>(static_cast<double>(spun.x) + turns.shift);
  return transform_point(turns.view, transform_point(turns.swing, spun));
}

void draw_turned_cube(Frame& frame, const Camera& camera, const CubeTurns& turns, float red, float green, float blue) {
  for (const Triangle& source : unit_cube) {
    Triangle turned;
    for (int corner = 0; corner < 3; ++corner) {
      turned.vertex[corner] = turned_cube_vertex(turns, source.vertex[corner]);
    }
    draw_triangle(frame, camera, turned, red, green, blue);
  }
}

}  // namespace vexmorine
