#pragma once
// The seam of the headless front end (vexmorine render): show times and
// spectra from a frame feed, the cells of each frame to a frame sink, no
// keyboard and no title.
//
//   read_clock      the frame's show time in milliseconds, modulo 2^32 as the
//                   live clock wraps (clock_reading)
//   read_show_time  takes the feed's next frame: its times and its spectrum
//   read_spectrum   that frame's spectrum
//   present_cells   the cells to the sink; output_closed when the sink
//                   failed, when the feed has no frame more, or after
//                   max_render_frames frames (limit_reached() then says so)
//   read_key        none waiting
//   set_title       ignored
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "show/frame_script.h"
#include "show/show_platform.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

class MusicAnalyser;

// 1000 frames per second over the whole show, and a little more: about 6 GB
// of --cells output.
inline constexpr std::uint64_t max_render_frames = 500000;

// When a frame is: in the show, and in the run.
struct FrameTime {
  // The show time; back to 0 when a repeating show begins a new lap.
  float show = 0;
  // Seconds from the run's start, going on across the laps: the show time
  // of a show that does not repeat.
  double elapsed = 0;
};

// Where the frames of a headless run come from.
class FrameFeed {
 public:
  virtual ~FrameFeed() = default;
  // Whether another frame follows; may read ahead.
  virtual bool has_next() = 0;
  // The next frame's times and spectrum; only after has_next() said true.
  virtual void next(FrameTime& time, Spectrum& spectrum) = 0;
};

// The frames of a script, read one line ahead of the frame being drawn.
class ScriptFeed final : public FrameFeed {
 public:
  explicit ScriptFeed(std::istream& script) : reader_(script) {}
  bool has_next() override;
  void next(FrameTime& time, Spectrum& spectrum) override;
  // The malformed line that ended the feed early, or "".
  const std::string& error() const { return error_; }
  // Ends the feed before the first frame later than `seconds` (render --at).
  void stop_after(float seconds) { stop_after_ = seconds; }

 private:
  FrameScriptReader reader_;
  std::optional<float> stop_after_;
  ScriptFrame pending_{};
  bool have_pending_ = false;
  bool over_ = false;
  std::string error_;
};

// Frames at k / fps seconds, with the spectrum heard at that moment, up to
// and including the last frame at or before `to` (the whole show without it).
//
// Music longer than the show (`music_seconds` past `lap_seconds`) plays
// through: the first frame at or past `lap_seconds` of show time ends a lap,
// the next frame is at show time 0 again, and the feed ends with the last
// frame at or before the music's end (or `to`, the earlier). Shorter music
// changes nothing.
class MusicFeed final : public FrameFeed {
 public:
  MusicFeed(MusicAnalyser& analyser, double fps, std::optional<double> to, double lap_seconds = 0,
            double music_seconds = 0);
  bool has_next() override;
  void next(FrameTime& time, Spectrum& spectrum) override;
  // The time from the start of frame k: k / fps rounded to a float.
  float frame_time(std::uint64_t frame) const;

 private:
  MusicAnalyser& analyser_;
  double fps_;
  std::optional<float> to_;
  double lap_seconds_;
  std::optional<float> music_end_;
  double lap_start_ = 0;
  std::uint64_t frame_ = 0;
};

// Frames at k / fps seconds in real time, each drawn with the spectrum
// `source` gives when its moment comes (a sound source being listened to),
// up to and including the last frame at or before `to`. A frame that comes
// late (the outputs took longer than a frame) is drawn at once, with its
// own time. `stop` ends the feed early when it returns true. The show's
// timeline repeats: the first frame at or past `lap_seconds` ends a lap, and
// the next frame is at show_time 0 again.
class LiveFeed final : public FrameFeed {
 public:
  LiveFeed(SpectrumSource& source, double fps, double to, double lap_seconds, std::function<bool()> stop);
  bool has_next() override;
  void next(FrameTime& time, Spectrum& spectrum) override;

 private:
  SpectrumSource& source_;
  double fps_;
  float to_;
  double lap_seconds_;
  double lap_start_ = 0;
  std::function<bool()> stop_;
  std::chrono::steady_clock::time_point start_{};
  std::uint64_t frame_ = 0;
};

// What receives each frame that is drawn.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // False stops the run (an output failed).
  virtual bool write_frame(const FrameTime& time, const std::uint8_t* chars, const std::uint16_t* attrs) = 0;
};

class HeadlessPlatform final : public ShowPlatform {
 public:
  HeadlessPlatform(FrameFeed& feed, FrameSink& sink, std::uint64_t frame_limit = max_render_frames)
      : feed_(feed), sink_(sink), frame_limit_(frame_limit) {}

  std::uint32_t read_clock() override;
  float read_show_time(float) override;
  const Spectrum& read_spectrum() override { return spectrum_; }
  PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) override;
  int read_key() override { return -1; }
  void set_title(const char*) override {}

  std::uint64_t frames_rendered() const { return frames_rendered_; }
  bool limit_reached() const { return limit_reached_; }

 private:
  FrameFeed& feed_;
  FrameSink& sink_;
  std::uint64_t frame_limit_;
  FrameTime time_{};
  Spectrum spectrum_{};
  std::uint64_t frames_rendered_ = 0;
  bool limit_reached_ = false;
};

// show_time in milliseconds as the live clock counts them: truncated,
// modulo 2^32; 0 for a negative time or NaN.
std::uint32_t clock_reading(float show_time);

}  // namespace vexmorine
