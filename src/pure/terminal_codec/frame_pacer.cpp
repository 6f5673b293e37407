/*
 * Computes frame start times as fixed offsets from an origin and restarts the schedule from the
 * current time after a stall.
 */
#include "terminal_codec/frame_pacer.h"

#include <algorithm>

namespace vexmorine {

namespace {
constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
}

FramePacer::FramePacer(int frames_per_second) : frames_per_second_(std::clamp(frames_per_second, 1, largest_rate)) {}

// The start of frame `frames` after the origin, in nanoseconds after it.
std::int64_t FramePacer::period(std::int64_t frames) const {
  // Multiplying before dividing keeps each start exact. At 60 fps, frame 1 starts 16,666,666 ns
  // after the origin.
  return frames * nanoseconds_per_second / frames_per_second_;
}

std::int64_t FramePacer::next_start(std::int64_t now) {
  if (started_) {
    ++frame_;
    const std::int64_t start = origin_ + period(frame_);
    if (now <= start) return start;
    // The frame is late by less than a period, so it starts now and the origin stays.
    if (now - start < period(1)) return now;
  }
  started_ = true;
  origin_ = now;
  frame_ = 0;
  return now;
}

}  // namespace vexmorine
