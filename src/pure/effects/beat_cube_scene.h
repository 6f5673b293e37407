#pragma once
// The turns of the beat cube, apart from the drawing so that the geometry can
// be checked on its own. beat_cube_scene (scenes.h) draws the interference
// background, then the cube of these turns in light green (0.3, 1, 0.3).
#include "effects/turned_cube.h"

namespace vexmorine {

// Half-edge 10 beat + 10; spin about the third axis by cos(t + beat), which
// rocks between -1 and 1 radian; shift -3; swing rotation_matrix(t/2, 0, pi/2);
// view rotation_matrix(-0.5, 0, 0).
CubeTurns beat_cube_turns(float show_time, float beat);

}  // namespace vexmorine
