/*
 * Draws the show one frame at a time through a ShowPlatform. begin_frame reads the show time and
 * the spectrum and updates the beat level. place_frame then picks the drawing segment and scene
 * time, from the fixed timeline or from the fitted tracks. draw_segment draws into the frame, and
 * end_frame tints, resolves and presents it. segment_ and previous_time_ carry the choice of
 * segment from one frame to the next, and reset() must run before the first frame. The calm flag
 * makes calm_light_ answer every spectrum read instead of the platform.
 */
#include "show/show.h"

#include <cstring>
#include <limits>

#include "show/frame_cycle.h"
#include "show/timeline.h"

namespace vexmorine {

namespace {

constexpr char fps_title_prefix[] = "VexMorine :  FPS=";
// The four digits of the rate follow the prefix.
constexpr int fps_digits_offset = sizeof fps_title_prefix - 1;

constexpr int escape_key = 27;

}  // namespace

Show::Show() : buffers_(std::make_unique<Buffers>()), colour_table_(colour_table()) {}

void Show::reset(ShowPlatform& platform) {
  // Exactly the state of a fresh process: every buffer zero, then the shown
  // cells cleared to black at empty depth.
  std::memset(buffers_.get(), 0, sizeof(Buffers));
  clear_frame_buffers(buffers_->frame);
  show_time_ = 0;
  beat_level_ = 0;
  // The calm light starts over even though the calm choice itself survives reset().
  calm_light_.restart();
  // Sets previous_time_ to minus infinity, so the first frame is drawn by segment 0 whatever the
  // clock says.
  jump_to_segment(0);
  fps_meter_ = FrameRateMeter{};
  std::memset(fps_title_, 0, sizeof fps_title_);
  // The prefix is copied without its zero byte; the bytes after the four digits stay zero from the
  // memset, and 17 + 4 + 1 fills the 22 bytes.
  std::memcpy(fps_title_, fps_title_prefix, fps_digits_offset);
  start_time_ = static_cast<float>(platform.read_clock());
}

Moment Show::begin_frame(ShowPlatform& platform) {
  show_time_ = platform.read_show_time(start_time_);
  // The calm light follows the new time before the spectrum is read, so the calm spectrum is
  // current for this frame.
  if (calm_) calm_light_.follow(platform, show_time_);
  SpectrumSource& spectrum = spectrum_source(platform);
  beat_level_ = next_beat_level(beat_level_, spectrum.read_spectrum());
  return Moment{show_time_, beat_level_, spectrum};
}

SpectrumSource& Show::spectrum_source(ShowPlatform& platform) {
  if (calm_) return calm_light_;
  return platform;
}

PresentResult Show::end_frame(ShowPlatform& platform, GlyphMode mode) {
  // A second read: the live source may give a different spectrum than begin_frame saw.
  tint_by_spectrum(buffers_->frame, spectrum_source(platform).read_spectrum());
  if (calm_) calm_light_.calm_picture(buffers_->frame, buffers_->display);
  resolve_frame(buffers_->frame, buffers_->display, colour_table_, mode);
  return present_frame(platform);
}

PresentResult Show::present_frame(ShowPlatform& platform) {
  const Cells& cells = buffers_->display.cells;
  const PresentResult shown = platform.present_cells(cells.chars, cells.attrs);
  // On escape or output_closed from the platform, the key and title steps are skipped.
  if (shown != PresentResult::keep_going) {
    return shown;
  }
  if (platform.read_key() == escape_key) {
    return PresentResult::escape;
  }
  update_fps_title(platform);
  return PresentResult::keep_going;
}

void Show::update_fps_title(ShowPlatform& platform) {
  if (fps_meter_.count_frame(platform.read_clock(), fps_title_ + fps_digits_offset)) {
    platform.set_title(fps_title_);
  }
}

void Show::jump_to_segment(int segment) {
  segment_ = segment;
  // No show time is below minus infinity, so place_frame searches on from segment_ rather than
  // from 0.
  previous_time_ = -std::numeric_limits<float>::infinity();
}

Show::FramePlace Show::place_frame() const {
  if (fitted_ == nullptr || fitted_->empty()) {
    // A show time earlier than the frame before's (the live show went back
    // to an earlier segment) looks for the segment again from the first.
    return {segment_, show_time_, segment_after_frame(show_time_ < previous_time_ ? 0 : segment_, show_time_)};
  }
  const FittedMoment fitted = fitted_moment(*fitted_, show_time_, previous_time_);
  // While more tracks may come, the frame past the list's end is never the last.
  const bool over = fitted.over && fit_complete_;
  return {fitted.segment, static_cast<float>(fitted.scene_time), over ? segment_count : fitted.segment};
}

std::optional<ShowEnd> Show::draw_next_frame(ShowPlatform& platform) {
  if (segment_ >= segment_count) return ShowEnd::finished;
  Moment moment = begin_frame(platform);
  const FramePlace place = place_frame();
  // The scenes get the scene time, while show_time_ keeps the raw time for previous_time_.
  moment.show_time = place.scene_time;
  const Segment& current = show_segments[place.segment];
  draw_segment(current, buffers_->frame, moment);
  const PresentResult shown = end_frame(platform, current.mode);
  // State advances before the present result is checked, so a frame that ends by Esc still moves
  // the segment on.
  segment_ = place.next_segment;
  previous_time_ = show_time_;
  switch (shown) {
    case PresentResult::keep_going: break;
    case PresentResult::escape: return ShowEnd::escape;
    case PresentResult::output_closed: return ShowEnd::output_closed;
  }
  // The frame whose time reached the show's end reports finished itself.
  if (segment_ >= segment_count) return ShowEnd::finished;
  return std::nullopt;
}

ShowEnd Show::run(ShowPlatform& platform) {
  reset(platform);
  for (;;) {
    if (const std::optional<ShowEnd> end = draw_next_frame(platform)) return *end;
  }
}

}  // namespace vexmorine
