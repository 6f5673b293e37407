#pragma once
// The fixed timeline of the show: 17 segments, each a time span, the drawing
// steps of each of its frames and the glyph mode of its resolve.
#include "display/colour_table.h"
#include "effects/scenes.h"

namespace vexmorine {

struct Segment {
  double end_time;  // runs while show_time is below this
  Scene draw;       // the segment's steps, in order
  GlyphMode mode;
};

inline constexpr int segment_count = 17;
extern const Segment show_segments[segment_count];

// The end of the show, in seconds: the first frame at or after it is the last.
inline constexpr double show_length = 471;

// The time-varying plasma variant of segments 14 and 15: sin(5t) * 5 + 5,
// truncated toward zero.
int sweeping_variant(float show_time);

// The segment (index 0 to 16, or 17 when the show is over) that draws the
// frame after one drawn by `segment` at `frame_time`: the first from `segment`
// on whose end lies after frame_time. Segments that ended meanwhile get none.
int segment_after_frame(int segment, float frame_time);

// The start of segment `segment` (0 to 16) in seconds: the end of the one
// before, 0 for the first.
double segment_start(int segment);

// The segment (0 to 16) whose span holds `show_time`, or 17 when the show is
// over; 0 for a negative time.
int segment_at(double show_time);

}  // namespace vexmorine
