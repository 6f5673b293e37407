#pragma once
// The fixed timeline of the show: 17 segments, each a time span, the steps
// that draw each of its frames and the glyph mode of its resolve.
//
// A segment's steps are its plasma background (polar_plasma) between two
// short lists of scenes: those drawn before the plasma, and those drawn over
// it. The plasma paints only the cells left at background depth, so what is
// drawn before it stays in front; a filter before it (the negative) leaves
// the plasma as it is.
#include "display/colour_table.h"
#include "effects/scenes.h"

namespace vexmorine {

// The plasma column of a segment without a plasma.
inline constexpr int no_plasma = -1;

// At most two scenes on each side of the plasma; unused places are null.
inline constexpr int scenes_per_side = 2;

struct Segment {
  double end_time;                       // runs while show_time is below this
  Scene before_plasma[scenes_per_side];  // in order
  int plasma;                            // the variant: 0 to 10, sweeping_plasma or no_plasma
  Scene over_plasma[scenes_per_side];    // in order
  GlyphMode mode;
};

inline constexpr int segment_count = 17;
extern const Segment show_segments[segment_count];

// The end of the show, in seconds: the first frame at or after it is the last.
inline constexpr double show_length = 471;

// Music given for the show that lasts longer plays to its end, the show
// starting again, unless it ends within music_tail_seconds of the show's
// end: a last chord ringing out, or a fade (the stand-in's is 2 s), ends
// with the show rather than start it again for a moment.
inline constexpr double music_tail_seconds = 5;
constexpr bool music_outlasts_show(double music_seconds) { return music_seconds > show_length + music_tail_seconds; }

// Runs the segment's steps on the frame: the scenes before the plasma, the
// plasma, the scenes over it.
void draw_segment(const Segment& segment, Frame& frame, const Moment& moment);

// The segment (index 0 to 16, or 17 when the show is over) that draws the
// frame after one drawn by `segment` at `frame_time`: the first from `segment`
// on whose end lies after frame_time. Segments that ended meanwhile get none.
int segment_after_frame(int segment, float frame_time);

// The start of segment `segment` (0 to 17) in seconds: the end of the one
// before, 0 for the first; the end of the show (471) for 17.
double segment_start(int segment);

// The segment (0 to 16) whose span holds `show_time`, or 17 when the show is
// over; 0 for a negative time.
int segment_at(double show_time);

}  // namespace vexmorine
