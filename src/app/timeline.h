#pragma once
// The fixed timeline of the show: 17 segments, each a time span, the drawing
// steps of each of its frames and the glyph mode of its resolve.
#include "app/show_platform.h"
#include "display/colour_table.h"

namespace vexmorine {

struct Segment {
  double end_time;                 // runs while show_time is below this
  void (*draw)(float show_time);   // the segment's steps, in order
  GlyphMode mode;
};

inline constexpr int segment_count = 17;
extern const Segment show_segments[segment_count];

// The time-varying plasma variant of segments 14 and 15: sin(5t) * 5 + 5,
// truncated toward zero.
int sweeping_variant(float show_time);

// The segment (index 0 to 16, or 17 when the show is over) that draws the
// frame after one drawn by `segment` at `frame_time`: the first from `segment`
// on whose end lies after frame_time. Segments that ended meanwhile get none.
int segment_after_frame(int segment, float frame_time);

// How a run of the timeline ended.
enum class ShowEnd { finished, escape, output_closed };

// Start-up of the picture pipeline, before any audio call: every buffer, the
// triangle table and the light back to their start values, the frame buffers
// cleared and the colour table built.
void prepare_show();

// Runs the segments in order on the attached platform, one frame at a time,
// until the first frame at 471 s or later, or until present_frame says stop.
ShowEnd run_timeline();

}  // namespace vexmorine
