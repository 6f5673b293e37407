#pragma once
// The show as a value: the frame being drawn, the display state kept between
// frames, the colour table and the frame-cycle values (start time, show time,
// beat level, frame-rate title, the segment of the next frame). Every front
// end (terminal, headless, web) draws the show through one ShowPlatform by
// the same frame step, draw_next_frame():
//
//   begin_frame   read the show time and the spectrum, update the beat level
//   segment steps draw into the frame, reading the moment (time, beat, spectrum)
//   end_frame     read the spectrum again for the tint, resolve, present; then
//                 read a key (Esc ends the show) and update the title
//
// run() resets the show and loops over that step; the web page and the
// benchmarks call it themselves.
//
// A Show holds no reference to the world between frames; two shows, or two
// runs of one show, are independent.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "display/colour_table.h"
#include "display/frame_buffers.h"
#include "effects/moment.h"
#include "show/fitted_timeline.h"
#include "show/frame_cycle.h"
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

  // The state back to its start: every buffer and value as in a fresh
  // process, the first segment next, the start time read from `platform`.
  void reset(ShowPlatform& platform);

  // One frame: the segment chosen by the frame before draws it, at the show
  // time `platform` gives, and it is presented; then the key waiting (Esc
  // ends the show) and the frame-rate title. Returns how the show ended
  // with this frame (escape, output_closed as present_cells or read_key
  // said; finished when it was the first frame at 471 s or later), nothing
  // while it goes on. Once ended by the timeline, it draws nothing more and
  // says finished, until reset() or jump_to_segment().
  //
  // The segment that draws the next frame is the first, from this one on,
  // whose end lies after this frame's show time: segments that ended
  // meanwhile get none. A show time earlier than the frame before's (the
  // live show went back) looks for it from the first segment instead. The
  // first frame after reset() is drawn by the first segment, whatever its
  // time.
  std::optional<ShowEnd> draw_next_frame(ShowPlatform& platform);

  // reset(), then draw_next_frame() until the show ends.
  ShowEnd run(ShowPlatform& platform);

  // The next frame is drawn by `segment` (0 to 16), and the one after it is
  // looked for from there whatever the time (a jump of the web page, a
  // benchmark of one segment).
  void jump_to_segment(int segment);
  // The segment that draws the next frame; segment_count once the show is
  // over. Fitted, the segment of the frame drawn last.
  int next_segment() const { return segment_; }

  // From the next frame on, the show follows `tracks` (fitted_timeline.h):
  // the platform's show time is the playback time, each frame is drawn by
  // the segment of the track that holds the time of the frame before (as
  // unfitted), its scenes given the segment's scene time, and the first
  // frame at or past the last track's end is the last. Tracks may be added
  // to the list between frames, by whoever runs the frame loop, before the
  // frame step (never by the platform); the list outlives the show's use of it.
  // nullptr: the designed timeline. While more tracks are to come
  // (`complete` false), no frame is the last: past the list's end the last
  // finale runs on.
  void fit_to(const std::vector<FittedTrack>* tracks, bool complete = true) {
    fitted_ = tracks;
    fit_complete_ = complete;
  }

  // From the next frame on, the show is calm (frame_cycle.h, CalmLight)
  // or as designed: the scenes, the beat level and the tint read a spectrum
  // whose light changes slowly. reset() keeps the choice.
  void set_calm(bool calm) { calm_ = calm; }
  bool calm() const { return calm_; }

  Frame& frame() { return buffers_->frame; }
  const DisplayState& display() const { return buffers_->display; }
  float show_time() const { return show_time_; }
  float beat_level() const { return beat_level_; }

 private:
  Moment begin_frame(ShowPlatform& platform);
  PresentResult end_frame(ShowPlatform& platform, GlyphMode mode);
  // What the frame's scenes and tint read the spectrum from: the platform,
  // or the calm spectrum.
  SpectrumSource& spectrum_source(ShowPlatform& platform);
  PresentResult present_frame(ShowPlatform& platform);
  void update_fps_title(ShowPlatform& platform);
  // Where this frame falls, once begin_frame has read its show time: the
  // segment that draws it, the time its scenes are given, and the segment
  // of the next frame (segment_count: the show is over). Designed or
  // fitted, the frame step is the same.
  struct FramePlace {
    int segment;
    float scene_time;
    int next_segment;
  };
  FramePlace place_frame() const;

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
  // The segment of the next frame, and the show time it is looked for
  // after: the frame before's, or minus infinity after reset() and
  // jump_to_segment(), when it is looked for from segment_ whatever the time.
  int segment_ = 0;
  float previous_time_ = -std::numeric_limits<float>::infinity();
  // The tracks the show is fitted to, or nullptr.
  const std::vector<FittedTrack>* fitted_ = nullptr;
  bool fit_complete_ = true;
  bool calm_ = false;
  CalmLight calm_light_;
  // Counts the frames shown and gives the rate for the title, at most about
  // four times a second.
  FrameRateMeter fps_meter_;
  // "VexMorine :  FPS=" then four digits of the frame rate and a zero byte.
  char fps_title_[22] = {};
};

}  // namespace vexmorine
