#pragma once
// Every scene and filter of the show. A scene is one function of a Frame and a
// Moment that draws one frame into the frame's canvas and depth_buffer; it
// keeps no state between calls. Backgrounds paint only cells whose depth is
// -900 or less; 3D scenes draw through draw_triangle with a camera of their
// own. Scenes read the show time, the beat level and the spectrum from the
// moment.
//
// The geometry of the 3D scenes can be checked apart from the drawing:
// cube_overlay.h, cube_cluster_ring.h, beat_cube_scene.h and
// wave_surface_finale.h give the vertices the scenes hand to draw_triangle.
#include "display/frame_buffers.h"
#include "effects/moment.h"

namespace vexmorine {

// The shape of every scene (and of every segment's steps in the timeline).
using Scene = void (*)(Frame& frame, const Moment& moment);

// Background of most of the show: variants 0 to 10, or sweeping_plasma;
// other values draw nothing.
void polar_plasma(Frame& frame, const Moment& moment, int variant);
// The plasma whose variant moves with the show time: sweeping_variant.
inline constexpr int sweeping_plasma = 11;
// sin(5 show_time) * 5 + 5, truncated toward zero: 0 to 10.
int sweeping_variant(float show_time);
// Background of the calm segment: 20, 15 and 10 lobes in red, green, blue.
void petal_field(Frame& frame, const Moment& moment);
// One lit cube, spun by time and beat, swung by spectrum bins 4 to 6.
void cube_overlay(Frame& frame, const Moment& moment);
// Four clusters of seven cubes on a ring of radius 25.
void cube_cluster_ring(Frame& frame, const Moment& moment);
// The red-violet background shared by the last two scenes.
void interference_background(Frame& frame, const Moment& moment);
// interference_background, then one beat-sized cube.
void beat_cube_scene(Frame& frame, const Moment& moment);
// (cos t + 2) cos(x/4 - t) sin(y/4 + t) cos(x/4 + y/4)
float wave_height(float x, float y, float t);
// interference_background, a rolling 31 x 31 surface and a small cube.
void wave_surface_finale(Frame& frame, const Moment& moment);
// The filters, scene-shaped so that the timeline lists them among the
// scenes; they read nothing from the moment.
// 3 x 3 box blur of canvas cells 1..78 x 1..48.
void blur_canvas(Frame& frame, const Moment& moment);
// Every channel of canvas cells 0..79 x 0..49 becomes 1 - itself.
void invert_canvas(Frame& frame, const Moment& moment);

}  // namespace vexmorine
