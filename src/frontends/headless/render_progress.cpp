/*
 * Prints a single progress line to stderr during a render and rewrites it in place using a
 * carriage return and an erase-line sequence. RenderProgress::update stays silent for the first
 * second, then shows the line at most every 250 ms, adding each shown sample to RecentSpeed.
 * RecentSpeed is a ring of (wall, show) times whose speed is show seconds per wall second over a
 * recent window. progress_text turns the counts and that speed into the line and the time left,
 * and finish() erases the line if one was shown.
 */
#include "headless/render_progress.h"

#include <cstdio>

namespace vexmorine {

std::string progress_text(std::uint64_t frames, double show_seconds, double end_seconds, double elapsed_seconds,
                          double speed) {
  // Frames per second over the whole run, while `speed` covers only the recent window.
  const double rate = elapsed_seconds > 0 ? static_cast<double>(frames) / elapsed_seconds : 0;
  char left[32] = "-";
  if (speed > 0) {
    // Time left is the show time left divided by the speed: e.g. 90 s to go at 2x is 45 s, printed
    // 0:45. Without a speed it stays "-".
    const double remaining = end_seconds > show_seconds ? (end_seconds - show_seconds) / speed : 0;
    const auto whole = static_cast<long long>(remaining + 0.5);
    std::snprintf(left, sizeof left, "%lld:%02lld", whole / 60, whole % 60);
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "vexmorine render: %llu frames, %.1f of %.1f s, %.1f frames/s, %.1fx real time, %s left",
                static_cast<unsigned long long>(frames), show_seconds, end_seconds, rate, speed, left);
  return text;
}

void RecentSpeed::add(double elapsed_seconds, double show_seconds) {
  // newest_ moves before the write, so it always indexes the sample just added, and once the ring
  // is full the oldest sample is overwritten.
  newest_ = (newest_ + 1) % capacity;
  elapsed_[newest_] = elapsed_seconds;
  show_[newest_] = show_seconds;
  if (count_ < capacity) ++count_;
}

double RecentSpeed::speed() const {
  if (count_ < 2) return 0;
  // The oldest sample still inside the window, or the oldest kept.
  int oldest = newest_;
  for (int back = 1; back < count_; ++back) {
    const int index = (newest_ - back + capacity) % capacity;
    // Walks back from the newest sample until one lies more than window_seconds earlier.
    if (elapsed_[newest_] - elapsed_[index] > window_seconds) break;
    oldest = index;
  }
  // When even the previous sample is outside the window, the two newest samples are used, so a
  // slow stretch still gives a speed.
  if (oldest == newest_) oldest = (newest_ - 1 + capacity) % capacity;
  const double wall = elapsed_[newest_] - elapsed_[oldest];
  return wall > 0 ? (show_[newest_] - show_[oldest]) / wall : 0;
}

RenderProgress::RenderProgress(bool enabled, double end_seconds) : enabled_(enabled), end_seconds_(end_seconds) {}

void RenderProgress::update(std::uint64_t frames, double show_seconds) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // Calls in the first second or within 250 ms of the last line show nothing and add no sample.
  if (now - start_ < std::chrono::seconds(1) || now - last_shown_ < std::chrono::milliseconds(250)) return;
  last_shown_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  recent_.add(elapsed, show_seconds);
  std::fprintf(stderr, "\r\x1b[K%s",
               progress_text(frames, show_seconds, end_seconds_, elapsed, recent_.speed()).c_str());
  std::fflush(stderr);
  shown_ = true;
}

void RenderProgress::finish() {
  if (shown_) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }
}

}  // namespace vexmorine
