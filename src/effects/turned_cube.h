#pragma once
// The cube of the triangle table, scaled, spun about its own centre, pushed
// along the first axis, then turned twice: the shape shared by the spinning
// cube overlay, the beat cube and the finale's cube. Per vertex v:
//
//   view * (swing * (spin * (scale v) + (shift, 0, 0)))
//
// Each transform_point result is rounded to floats before the next step.
#include "render3d/vector_math.h"

namespace vexmorine {

struct CubeTurns {
  float scale;  // half-edge of the drawn cube
  Mat3 spin;    // about the cube's own centre
  float shift;  // along the first axis, after the spin
  Mat3 swing;   // about the origin
  Mat3 view;    // last turn; no translation follows it
};

// Where the unit-cube vertex v ends up.
Vec3 turned_cube_vertex(const CubeTurns& turns, Vec3 v);

// build_cube_mesh(), then slots 1 to 12 in order: each triangle's three
// turned vertices go into slot 0 and draw_triangle(0, red, green, blue).
void draw_turned_cube(const CubeTurns& turns, float red, float green, float blue);

}  // namespace vexmorine
