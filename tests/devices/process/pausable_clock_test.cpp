/*
 * Checks that PausableClock.read gives the raw millisecond counter less every held span. Each case
 * starts a fresh clock and applies its steps in order: a hold or resume at `now`, then a read at
 * that same `now`.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "process/clock.h"

namespace vexmorine {
namespace {

// A step: at `now`, hold or resume (or neither), then read.
struct Step {
  std::uint32_t now;
  enum { read, hold, resume } action;
  std::uint32_t expected;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
};

TEST(PausableClock, TheTimeHeldNeverCounts) {
  // For the wrap case, the hold lasts from 0xFFFFFF00 to 0x100, which is 0x200 ms modulo 2^32, so
  // the read at 0x200 gives 0.
  const Case cases[] = {
      {"unheld, it reads the clock", {{0, Step::read, 0}, {1234, Step::read, 1234}}},
      {"held, it stays; resumed, it goes on from there",
       {{1000, Step::hold, 1000}, {5000, Step::read, 1000}, {9000, Step::resume, 1000}, {9500, Step::read, 1500}}},
      {"two holds add up",
       {{100, Step::hold, 100},
        {300, Step::resume, 100},
        {400, Step::hold, 200},
        {1400, Step::resume, 200},
        {1450, Step::read, 250}}},
      {"holding twice or resuming twice changes nothing",
       {{100, Step::hold, 100}, {200, Step::hold, 100}, {300, Step::resume, 100}, {400, Step::resume, 200}}},
      {"across the wrap at 2^32: 0xFFFFFF00 held, then 0x100 ms more",
       {{0xFFFFFF00u, Step::hold, 0xFFFFFF00u}, {0x100u, Step::resume, 0xFFFFFF00u}, {0x200u, Step::read, 0u}}},
  };
  for (const Case& c : cases) {
    PausableClock clock;
    for (const Step& step : c.steps) {
      if (step.action == Step::hold) clock.set_paused(true, step.now);
      if (step.action == Step::resume) clock.set_paused(false, step.now);
      // A read follows every step, hold and resume included, so `expected` is the value just after
      // the action.
      EXPECT_EQ(clock.read(step.now), step.expected) << c.what << ", at " << step.now;
    }
  }
}

}  // namespace
}  // namespace vexmorine
