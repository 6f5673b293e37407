/*
 * Holds the fixed table of segments and the functions that walk it. The rows are in rising
 * end_time, so each segment starts where the one before ends. The lookups are linear searches for
 * the first segment whose end lies after a time. draw_segment runs one row's steps in table order.
 */
#include "show/timeline.h"

namespace vexmorine {

// clang-format off
const Segment show_segments[segment_count] = {
    // ends at     drawn before the plasma              plasma           drawn over it                 glyphs
    {9.23,         {},                                  7,               {},                           GlyphMode::dots},
    {21.23,        {},                                  7,               {cube_overlay},               GlyphMode::dots},
    {59.52,        {},                                  6,               {cube_overlay},               GlyphMode::dots},
    {71,           {},                                  5,               {cube_overlay},               GlyphMode::dots},
    {93.22,        {},                                  4,               {cube_overlay},               GlyphMode::dots},
    {133.84,       {},                                  0,               {blur_canvas, cube_overlay},  GlyphMode::dots},
    {153.23,       {},                                  1,               {cube_overlay},               GlyphMode::dots},
    {176.3,        {},                                  2,               {cube_overlay},               GlyphMode::dots},
    {206.77,       {},                                  3,               {cube_overlay},               GlyphMode::dots},
    {233.53,       {},                                  8,               {cube_overlay},               GlyphMode::dots},
    {259.38,       {},                                  9,               {cube_overlay},               GlyphMode::dots},
    {308.31,       {},                                  10,              {cube_overlay},               GlyphMode::dots},
    {318.46,       {petal_field},                       no_plasma,       {},                           GlyphMode::shades},  // the calm segment
    {363.68,       {},                                  sweeping_plasma, {cube_overlay},               GlyphMode::dots},
    {414.45,       {cube_cluster_ring, invert_canvas},  sweeping_plasma, {},                           GlyphMode::dots},
    {443.46,       {beat_cube_scene},                   no_plasma,       {},                           GlyphMode::dots},
    {show_length,  {wave_surface_finale},               no_plasma,       {},                           GlyphMode::dots},
};
// clang-format on

void draw_segment(const Segment& segment, Frame& frame, const Moment& moment) {
  // Unused places, left by {} in the table, are null and skipped. These scenes run first because
  // the plasma paints only cells still at background depth.
  for (const Scene scene : segment.before_plasma) {
    if (scene != nullptr) scene(frame, moment);
  }
  // no_plasma (-1) leaves the frame without a background plasma.
  if (segment.plasma != no_plasma) polar_plasma(frame, moment, segment.plasma);
  for (const Scene scene : segment.over_plasma) {
    if (scene != nullptr) scene(frame, moment);
  }
}

int segment_after_frame(int segment, float frame_time) {
  // For example, from segment 0 at 30 s: 30 is not below 9.23 nor 21.23, but is below 59.52, so
  // the result is 2.
  while (segment < segment_count && !(frame_time < show_segments[segment].end_time)) {
    ++segment;
  }
  // Returns segment_count for any time at or past 471 s, since the last row ends at show_length.
  return segment;
}

// Segment 17 reads the last row's end, show_length; the caller must keep segment within 0 to 17.
double segment_start(int segment) { return segment > 0 ? show_segments[segment - 1].end_time : 0.0; }

int segment_at(double show_time) {
  int segment = 0;
  while (segment < segment_count && !(show_time < show_segments[segment].end_time)) ++segment;
  return segment;
}

}  // namespace vexmorine
