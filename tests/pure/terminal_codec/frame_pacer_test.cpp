/*
 * Drives FramePacer with a simulated nanosecond clock. next_start takes the present time and
 * returns when the next frame should start. The cases expect starts on a grid of 1/rate seconds
 * from the first frame, an immediate start for a late frame, and a new grid after a long stall.
 */
#include "terminal_codec/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vexmorine {
namespace {

// Nanoseconds in a millisecond.
constexpr std::int64_t ms = 1'000'000;

// Frames whose work takes work[k] nanoseconds: the start of each frame.
std::vector<std::int64_t> starts(int rate, std::int64_t first, const std::vector<std::int64_t>& work) {
  FramePacer pacer(rate);
  std::vector<std::int64_t> out;
  std::int64_t now = first;
  // The start returned by the pacer becomes the simulated time, and the frame's work then moves it
  // on.
  for (std::int64_t duration : work) {
    now = pacer.next_start(now);  // sleeps until then
    out.push_back(now);
    now += duration;
  }
  return out;
}

TEST(FramePacer, StartsFramesOnAFixedSchedule) {
  struct Case {
    const char* what;
    int rate;
    std::vector<std::int64_t> work, expected;
  };
  // At 50 a second the period is 20 ms. A 30 ms frame started at 25 ends at 55, past the slot at
  // 45, so that frame starts at 55 and the next one keeps the grid at 65. After a 200 ms stall the
  // grid restarts at 225. At 60 a second the slots are k times 10^9/60, truncated. The 5000 case
  // expects a 1 ms period.
  const Case cases[] = {
      {"fast frames wait for their turn", 50, {1 * ms, 1 * ms, 1 * ms}, {5 * ms, 25 * ms, 45 * ms}},
      {"a late frame starts at once; the next keeps the schedule",
       50,
       {1 * ms, 30 * ms, 1 * ms, 1 * ms},
       {5 * ms, 25 * ms, 55 * ms, 65 * ms}},
      {"a stall restarts the schedule: no burst after it",
       50,
       {1 * ms, 200 * ms, 1 * ms, 1 * ms},
       {5 * ms, 25 * ms, 225 * ms, 245 * ms}},
      {"60 a second: periods of 16.67 ms, rounded from the origin each time",
       60,
       {0, 0, 0, 0},
       {5 * ms, 5 * ms + 16'666'666, 5 * ms + 33'333'333, 5 * ms + 50'000'000}},
      {"rates above the largest are held to it", 5000, {0, 0}, {5 * ms, 6 * ms}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(starts(c.rate, 5 * ms, c.work), c.expected) << c.what;
  }
}

TEST(FramePacer, DoesNotDriftOverALongRun) {
  // 471 s at 60 a second: the last frame starts exactly 28,259 periods of
  // 1/60 s after the first.
  FramePacer pacer(60);
  // Each frame's 3 ms of work is well under the 16.67 ms period, so every start lands on a slot.
  std::int64_t now = 0, start = 0;
  for (int frame = 0; frame < 28260; ++frame) {
    start = pacer.next_start(now);
    now = start + 3 * ms;
  }
  // The expected value is one division from the origin; adding a truncated 16,666,666 ns period
  // 28,259 times would come out about 18.8 µs short. The LL keeps 28,259 × 10^9 in 64 bits.
  EXPECT_EQ(start, 28259LL * 1'000'000'000 / 60);
}

}  // namespace
}  // namespace vexmorine
