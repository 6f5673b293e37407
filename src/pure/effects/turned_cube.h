#pragma once
// The unit cube, scaled, spun about its own centre, pushed
// along the first axis, then turned twice: the shape shared by the spinning
// cube overlay, the beat cube and the finale's cube. Per vertex v:
//
//   view * (swing * (spin * (scale v) + (shift, 0, 0)))
//
// Each transform_point result is rounded to floats before the next step.
#include "render3d/rasteriser.h"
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

// The twelve triangles of the unit cube in order, each with its three
// vertices turned, drawn in (red, green, blue).
void draw_turned_cube(Frame& frame, const Camera& camera, const CubeTurns& turns, float red, float green, float blue);

}  // namespace vexmorine
