/*
 * Defines the show as an ordered table of segments, each with the show_time at which it ends, the
 * function that draws its frames and the mode its frames are finished in. prepare_show resets the
 * shared drawing state and must run before run_timeline. run_timeline then draws one frame per
 * step and moves through the table according to the time each frame reached.
 */
#include "app/timeline.h"

#include <cmath>
#include <cstring>

#include "app/frame_cycle.h"
#include "display/frame_buffers.h"
#include "effects/scenes.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine {

namespace {

// Each scene calls its effects on the shared canvas in the order written, so a later effect works
// on what the earlier ones left there.
void plasma_7(float t) { polar_plasma(t, 7); }
void plasma_7_cube(float t) { polar_plasma(t, 7); cube_overlay(t); }
void plasma_6_cube(float t) { polar_plasma(t, 6); cube_overlay(t); }
void plasma_5_cube(float t) { polar_plasma(t, 5); cube_overlay(t); }
void plasma_4_cube(float t) { polar_plasma(t, 4); cube_overlay(t); }
void blurred_plasma_0_cube(float t) { polar_plasma(t, 0); blur_canvas(); cube_overlay(t); }
void plasma_1_cube(float t) { polar_plasma(t, 1); cube_overlay(t); }
void plasma_2_cube(float t) { polar_plasma(t, 2); cube_overlay(t); }
void plasma_3_cube(float t) { polar_plasma(t, 3); cube_overlay(t); }
void plasma_8_cube(float t) { polar_plasma(t, 8); cube_overlay(t); }
void plasma_9_cube(float t) { polar_plasma(t, 9); cube_overlay(t); }
void plasma_10_cube(float t) { polar_plasma(t, 10); cube_overlay(t); }
void petals(float t) { petal_field(t); }
// sweeping_variant turns sin(5t) into a value from 0 to 10 by truncation: at t = 0 it gives 5, and
// it gives 10 only where the sine is exactly 1.
void sweeping_plasma_cube(float t) { polar_plasma(t, sweeping_variant(t)); cube_overlay(t); }
void inverted_ring_sweeping_plasma(float t) { cube_cluster_ring(t); invert_canvas(); polar_plasma(t, sweeping_variant(t)); }
void beat_cube(float t) { beat_cube_scene(t); }
void finale(float t) { wave_surface_finale(t); }

}  // namespace

// clang-format off
const Segment show_segments[segment_count] = {
    {9.23,   plasma_7,                       0},
    {21.23,  plasma_7_cube,                  0},
    {59.52,  plasma_6_cube,                  0},
    {71,     plasma_5_cube,                  0},
    {93.22,  plasma_4_cube,                  0},
    {133.84, blurred_plasma_0_cube,          0},
    {153.23, plasma_1_cube,                  0},
    {176.3,  plasma_2_cube,                  0},
    {206.77, plasma_3_cube,                  0},
    {233.53, plasma_8_cube,                  0},
    {259.38, plasma_9_cube,                  0},
    {308.31, plasma_10_cube,                 0},
    {318.46, petals,                         5},  // the calm segment, in shade blocks
    {363.68, sweeping_plasma_cube,           0},
    {414.45, inverted_ring_sweeping_plasma,  0},
    {443.46, beat_cube,                      0},
    {471,    finale,                         0},
};
// clang-format on

int sweeping_variant(float t) { return static_cast<int>(std::sin(5 * double{t}) * 5 + 5); }

void prepare_show() {
  // Back to the state of a fresh process, so that a second run in the same
  // process (the tests, a second render) starts exactly like the first.
  std::memset(canvas, 0, sizeof canvas);
  std::memset(previous_frame, 0, sizeof previous_frame);
  std::memset(depth_buffer, 0, sizeof depth_buffer);
  std::memset(cell_chars, 0, sizeof cell_chars);
  std::memset(cell_attrs, 0, sizeof cell_attrs);
  std::memset(triangle_table, 0, sizeof triangle_table);
  // The light and the focal length go back to their starting values as well.
  light_position = {70, 70, 70};
  focal_length = 100;
  clear_frame_buffers();
  build_colour_table();
}

// Steps forward past every segment whose end_time frame_time has reached, and never steps back, so
// a show_time that falls back does not return to an earlier segment. From segment 0 at 21.5 it
// passes 9.23 and 21.23 and returns 2. Past 471 it returns segment_count, which ends run_timeline.
int segment_after_frame(int segment, float frame_time) {
  while (segment < segment_count && !(frame_time < show_segments[segment].end_time)) {
    ++segment;
  }
  return segment;
}

ShowEnd run_timeline() {
  // The first segment draws the first frame without a test; afterwards each
  // frame's show_time decides which segment draws the next one.
  for (int segment = 0; segment < segment_count; segment = segment_after_frame(segment, show_time)) {
    const Segment& current = show_segments[segment];
    const float t = begin_frame();
    current.draw(t);
    // The segment's mode finishes the frame. Escape or a closed output stops the show at once, and
    // the result reports which of the two it was.
    switch (render_frame_end(current.mode)) {
      case PresentResult::keep_going: break;
      case PresentResult::escape: return ShowEnd::escape;
      case PresentResult::output_closed: return ShowEnd::output_closed;
    }
  }
  return ShowEnd::finished;
}

}  // namespace vexmorine
