/*
 * Maps the show's clock onto a fixed list of 17 segments and names the drawing steps of each. Each
 * step function below runs its effects in a set order on the same Frame. show_segments pairs each
 * step function with the time its segment ends, and those end times rise. segment_at and
 * segment_after_frame both walk that list from a starting index to the first end lying after the
 * given time, so both depend on the rising order. segment_start reads the end of the segment
 * before.
 */
#include "show/timeline.h"

#include <cmath>

namespace vexmorine {

namespace {

// clang-format off
void plasma_7(Frame& f, const Moment& m) { polar_plasma(f, m, 7); }
void plasma_7_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 7); cube_overlay(f, m); }
void plasma_6_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 6); cube_overlay(f, m); }
void plasma_5_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 5); cube_overlay(f, m); }
void plasma_4_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 4); cube_overlay(f, m); }
// The blur runs after the plasma and before the cube, so the cube is drawn over the blurred canvas
// and is not blurred itself.
void blurred_plasma_0_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 0); blur_canvas(f); cube_overlay(f, m); }
void plasma_1_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 1); cube_overlay(f, m); }
void plasma_2_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 2); cube_overlay(f, m); }
void plasma_3_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 3); cube_overlay(f, m); }
void plasma_8_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 8); cube_overlay(f, m); }
void plasma_9_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 9); cube_overlay(f, m); }
void plasma_10_cube(Frame& f, const Moment& m) { polar_plasma(f, m, 10); cube_overlay(f, m); }
void sweeping_plasma_cube(Frame& f, const Moment& m) { polar_plasma(f, m, sweeping_variant(m.show_time)); cube_overlay(f, m); }
// invert_canvas runs after the ring and before the plasma, so it inverts the canvas as the ring
// left it, not what the plasma draws.
void inverted_ring_sweeping_plasma(Frame& f, const Moment& m) { cube_cluster_ring(f, m); invert_canvas(f); polar_plasma(f, m, sweeping_variant(m.show_time)); }
// clang-format on

}  // namespace

// clang-format off
const Segment show_segments[segment_count] = {
    {9.23,         plasma_7,                       0},
    {21.23,        plasma_7_cube,                  0},
    {59.52,        plasma_6_cube,                  0},
    {71,           plasma_5_cube,                  0},
    {93.22,        plasma_4_cube,                  0},
    {133.84,       blurred_plasma_0_cube,          0},
    {153.23,       plasma_1_cube,                  0},
    {176.3,        plasma_2_cube,                  0},
    {206.77,       plasma_3_cube,                  0},
    {233.53,       plasma_8_cube,                  0},
    {259.38,       plasma_9_cube,                  0},
    {308.31,       plasma_10_cube,                 0},
    {318.46,       petal_field,                    5},  // the calm segment, in shade blocks
    {363.68,       sweeping_plasma_cube,           0},
    {414.45,       inverted_ring_sweeping_plasma,  0},
    {443.46,       beat_cube_scene,                0},
    {show_length,  wave_surface_finale,            0},
};
// clang-format on

int sweeping_variant(float t) { return static_cast<int>(std::sin(5 * double{t}) * 5 + 5); }

int segment_after_frame(int segment, float frame_time) {
  // A NaN frame_time fails every comparison, so the loop runs on to segment_count.
  while (segment < segment_count && !(frame_time < show_segments[segment].end_time)) {
    ++segment;
  }
  return segment;
}

double segment_start(int segment) { return segment > 0 ? show_segments[segment - 1].end_time : 0.0; }

// Example: 100 s passes the ends 9.23 through 93.22 and stops at index 5, whose span starts at
// 93.22. A time of 471 s or more gives 17.
int segment_at(double show_time) {
  int segment = 0;
  while (segment < segment_count && !(show_time < show_segments[segment].end_time)) ++segment;
  return segment;
}

}  // namespace vexmorine
