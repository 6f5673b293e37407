#pragma once
// The turns of the spinning cube overlay, apart from the drawing so that the
// geometry can be checked on its own. cube_overlay (scenes.h) draws the cube
// of these turns in colour (bin 3, 1, 1).
#include "effects/turned_cube.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

// Half-edge 10 beat + 10; spin rotation_matrix(o, o, beat) with
// o = t/10 + beat; shift -3; swing by bins 4, 5 and 6 with a quarter turn
// about the third axis; view tilted by -0.5 and turning slowly with t.
CubeTurns cube_overlay_turns(float show_time, float beat, const Spectrum& spectrum);

}  // namespace vexmorine
