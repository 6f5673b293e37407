#pragma once
// The show as a value: the frame being drawn, the display state kept between
// frames, the colour table and the frame-cycle values (start time, show time,
// beat level, frame-rate title). run() plays the timeline through a
// ShowPlatform, frame by frame:
//
//   begin_frame   read the show time and the spectrum, update the beat level
//   segment steps draw into the frame, reading the moment (time, beat, spectrum)
//   end_frame     read the spectrum again for the tint, resolve, present
//
// A Show holds no reference to the world between runs; two shows, or two runs
// of one show, are independent.
#include <cstdint>
#include <memory>

#include "display/colour_table.h"
#include "display/frame_buffers.h"
#include "effects/moment.h"
#include "show/frame_rate_meter.h"
#include "show/show_platform.h"

namespace vexmorine {

// How a run of the timeline ended.
enum class ShowEnd { finished, escape, output_closed };

class Show {
 public:
  // Builds the colour table if this is the first show of the process: the
  // start-up work of the picture, done before any audio call.
  Show();

  // Runs the segments in order, one frame at a time, until the first frame
  // at 471 s or later, or until present_frame says stop. Every buffer and
  // value starts from its start state; the start time is read first. Each
  // frame's show time picks the segment of the next frame; a show time that
  // jumped back before its segment's start (the live show's Left) picks the
  // segment that holds it.
  ShowEnd run(ShowPlatform& platform);

  // The steps of run(), for callers that drive frames themselves (the
  // benchmarks): the state back to its start, with the start time read from
  // `platform`; one frame's start; one frame's end.
  void reset(ShowPlatform& platform);
  Moment begin_frame(ShowPlatform& platform);
  PresentResult end_frame(ShowPlatform& platform, GlyphMode mode);

  Frame& frame() { return buffers_->frame; }
  const DisplayState& display() const { return buffers_->display; }
  float show_time() const { return show_time_; }
  float beat_level() const { return beat_level_; }

 private:
  PresentResult present_frame(ShowPlatform& platform);
  void update_fps_title(ShowPlatform& platform);

  // About 130 KB: on the heap, allocated once.
  struct Buffers {
    Frame frame;
    DisplayState display;
  };
  std::unique_ptr<Buffers> buffers_;
  const ColourTable& colour_table_;

  // Clock reading in milliseconds at the start of the show, as a float.
  float start_time_ = 0;
  // Seconds since start_time_, set once by begin_frame.
  float show_time_ = 0;
  // Updated once per frame by begin_frame before any scene runs.
  float beat_level_ = 0;
  // Counts the frames shown and gives the rate for the title, at most about
  // four times a second.
  FrameRateMeter fps_meter_;
  // "VexMorine :  FPS=" then four digits of the frame rate and a zero byte.
  char fps_title_[22] = {};
};

}  // namespace vexmorine
