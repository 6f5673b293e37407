#pragma once
// The progress line of a long render, on standard error:
//
//   vexmorine render: 1234 frames, 41.1 of 471.0 s, 87.3 frames/s, 2.9x real time, 2:30 left
//
// The speed and the time left are those of the last few seconds.
//
// Shown only when standard error is a terminal, only once the render has
// taken more than a second, redrawn at most four times a second over itself
// (carriage return, erase line), and erased when the render ends, so the
// messages that follow start on a clean line.
#include <chrono>
#include <cstdint>
#include <string>

namespace vexmorine {

// The text of the line (without the carriage return): frames done, the show
// time reached out of `end_seconds`, the rate over the whole run, and the
// speed against real time (`speed`, show seconds per second) with the time
// left at that speed (m:ss, or "-" while the speed is 0).
std::string progress_text(std::uint64_t frames, double show_seconds, double end_seconds, double elapsed_seconds,
                          double speed);

// The speed of the last few seconds of a render, in show seconds per second
// of wall time. The speed of the whole run would mislead: frames before
// --from are rendered but not written, and go many times faster than those
// after it. Pure.
class RecentSpeed {
 public:
  static constexpr double window_seconds = 5;
  // A moment of the render: wall time since its start, show time reached.
  void add(double elapsed_seconds, double show_seconds);
  // Over the samples of the last window_seconds (from the first sample while
  // there are fewer); 0 before two samples.
  double speed() const;

 private:
  static constexpr int capacity = 64;
  double elapsed_[capacity] = {};
  double show_[capacity] = {};
  int count_ = 0;
  int newest_ = -1;
};

class RenderProgress {
 public:
  // `enabled` false shows nothing (standard error is not a terminal).
  RenderProgress(bool enabled, double end_seconds);
  ~RenderProgress() { finish(); }
  RenderProgress(const RenderProgress&) = delete;
  RenderProgress& operator=(const RenderProgress&) = delete;

  void update(std::uint64_t frames, double show_seconds);
  // Erases the line if one was shown.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  double end_seconds_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_shown_{};
  bool shown_ = false;
  RecentSpeed recent_;
};

}  // namespace vexmorine
