#pragma once
// The geometry of the finale, apart from the drawing so that it can be
// checked on its own. The surface and the cube share the swing and the view
// of wave_finale_turns; only the cube is spun, scaled and shifted.
#include "effects/turned_cube.h"

namespace vexmorine {

// Half-edge 5 beat + 5; spin about the third axis by cos(10 t), which rocks
// between -1 and 1 radian; shift -10; swing rotation_matrix(t/6, 0, pi/2);
// view rotation_matrix(-0.5, 0, 0).
CubeTurns wave_finale_turns(float show_time, float beat);

// The surface vertex of grid point (c, b) at show_time t:
// view * (swing * (5 wave_height(c, b, t) + 10.005, 5 c - 10.01, 5 b + 0.008)).
Vec3 wave_surface_point(const CubeTurns& turns, float c, float b, float show_time);

}  // namespace vexmorine
