#pragma once
// Pacing of the live show to at most N frames a second (--max-fps N).
//
// next_start(now) is called before each frame with the monotonic clock in
// nanoseconds and returns when that frame may start: the k-th frame after the
// origin starts at origin + k * 10^9 / N, computed from k each time, so
// rounding never accumulates and the rate does not drift. The first call sets
// the origin and returns now. A frame that comes late by less than a period
// starts at once and the schedule is kept (the next frames catch up); one
// that comes later than that (the machine stalled) starts at once and the
// schedule begins again from it, so a stall is never followed by a burst.
// Pure: the caller reads the clock and sleeps.
#include <cstdint>

namespace vexmorine {

class FramePacer {
 public:
  static constexpr int largest_rate = 1000;

  // frames_per_second from 1 to largest_rate.
  explicit FramePacer(int frames_per_second);

  std::int64_t next_start(std::int64_t now);

 private:
  std::int64_t period(std::int64_t frames) const;

  std::int64_t frames_per_second_;
  bool started_ = false;
  std::int64_t origin_ = 0;
  std::int64_t frame_ = 0;  // frames since the origin
};

}  // namespace vexmorine
