/*
 * Supplies the frame times and spectra of a headless run from a script, from analysed music or
 * from a live sound source, each as a FrameFeed. HeadlessPlatform takes one frame from the feed in
 * read_show_time and sends its cells to the sink in present_cells, so the show must call them in
 * turn. present_cells asks has_next only after writing, ending the run after the last frame. The
 * clock is derived from the current frame's show time.
 */
#include "headless/headless_platform.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "decoding/music_analyser.h"

namespace vexmorine {

bool ScriptFeed::has_next() {
  if (!have_pending_ && !over_) {
    switch (reader_.next(pending_, error_)) {
      case FrameScriptReader::Step::frame:
        // A frame later than stop_after_ is dropped and ends the feed, and over_ keeps the reader
        // from being read again.
        have_pending_ = !stop_after_ || pending_.show_time <= *stop_after_;
        over_ = !have_pending_;
        break;
      case FrameScriptReader::Step::end:
      case FrameScriptReader::Step::error: over_ = true; break;
    }
  }
  return have_pending_;
}

void ScriptFeed::next(FrameTime& time, Spectrum& spectrum) {
  // A script frame has one time, so show and elapsed are equal.
  time = {pending_.show_time, pending_.show_time};
  spectrum = pending_.spectrum;
  have_pending_ = false;
}

MusicFeed::MusicFeed(MusicAnalyser& analyser, double fps, std::optional<double> to, double lap_seconds,
                     double music_seconds)
    : analyser_(analyser), fps_(fps), lap_seconds_(lap_seconds) {
  // Compared as floats, as frame times are: --to 4.6 includes the frame at
  // 4.6f. Beyond a day every frame lies before them.
  if (to) to_ = static_cast<float>(std::min(*to, 86400.0));
  // Laps are counted only when music runs past the show; a lap length of 0 turns them off.
  if (lap_seconds > 0 && music_seconds > lap_seconds) music_end_ = static_cast<float>(std::min(music_seconds, 86400.0));
}

float MusicFeed::frame_time(std::uint64_t frame) const { return static_cast<float>(static_cast<double>(frame) / fps_); }

bool MusicFeed::has_next() {
  const float elapsed = frame_time(frame_);
  // Both limits are inclusive, compared as floats like frame_time.
  return (!to_ || elapsed <= *to_) && (!music_end_ || elapsed <= *music_end_);
}

void MusicFeed::next(FrameTime& time, Spectrum& spectrum) {
  const double seconds = static_cast<double>(frame_) / fps_;
  // With 30 fps and a 60-second lap, frame 1800 has show time 60 and ends the lap; frame 1801 then
  // shows 0.
  time = {static_cast<float>(seconds - lap_start_), seconds};
  spectrum = analyser_.spectrum_at(static_cast<float>(seconds));
  ++frame_;
  if (music_end_ && time.show >= lap_seconds_) lap_start_ = static_cast<double>(frame_) / fps_;
}

LiveFeed::LiveFeed(SpectrumSource& source, double fps, double to, double lap_seconds, std::function<bool()> stop)
    : source_(source),
      fps_(fps),
      to_(static_cast<float>(std::min(to, 86400.0))),
      lap_seconds_(lap_seconds),
      stop_(std::move(stop)) {}

bool LiveFeed::has_next() {
  return static_cast<float>(static_cast<double>(frame_) / fps_) <= to_ && !(stop_ && stop_());
}

void LiveFeed::next(FrameTime& time, Spectrum& spectrum) {
  const double seconds = static_cast<double>(frame_) / fps_;
  // Frame times are measured from the first frame's real moment.
  if (frame_ == 0) start_ = std::chrono::steady_clock::now();
  // sleep_until returns at once for a moment already past, so a late frame is drawn immediately.
  std::this_thread::sleep_until(
      start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  time = {static_cast<float>(seconds - lap_start_), seconds};
  spectrum = source_.read_spectrum();
  ++frame_;
  // Live laps are always counted; with lap_seconds 0, every frame begins a lap and show time stays
  // 0.
  if (time.show >= lap_seconds_) lap_start_ = static_cast<double>(frame_) / fps_;
}

std::uint32_t clock_reading(float show_time) {
  // Rounded down: 4.6f is just under 4.6, so it reads 4599.
  const double milliseconds = std::floor(double{show_time} * 1000);
  // !(x >= 0) rejects negatives and NaN, and isfinite rejects infinity.
  if (!(milliseconds >= 0) || !std::isfinite(milliseconds)) {
    return 0;
  }
  // The reading wraps every 2^32 milliseconds, about 49.7 days.
  return static_cast<std::uint32_t>(std::fmod(milliseconds, 4294967296.0));
}

std::uint32_t HeadlessPlatform::read_clock() { return clock_reading(time_.show); }

float HeadlessPlatform::read_show_time(float) {
  // The argument is ignored: the time comes from the feed, not from a clock.
  feed_.next(time_, spectrum_);
  ++frames_rendered_;
  return time_.show;
}

PresentResult HeadlessPlatform::present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) {
  // The frame is written before has_next is asked, so the feed's last frame still reaches the
  // sink.
  if (!sink_.write_frame(time_, chars, attrs) || !feed_.has_next()) {
    return PresentResult::output_closed;
  }
  // frames_rendered_ counts frames taken from the feed, and limit_reached_ tells the caller this
  // stop came from the cap.
  if (frames_rendered_ >= frame_limit_) {
    limit_reached_ = true;
    return PresentResult::output_closed;
  }
  return PresentResult::keep_going;
}

}  // namespace vexmorine
