/*
 * Checks FrameRateMeter, which counts frames against a 32-bit millisecond clock and, once at least
 * 250 ms have passed, writes a four-digit frames-per-second figure and returns true. titles_for
 * feeds frames at a steady period and collects each figure written. The cases cover fractional
 * periods, a rate capped at 9999, slow rates, a run too short for any update and a clock that
 * wraps. A second test covers a stall and a burst of frames sharing one timestamp.
 */
#include "show/frame_rate_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexmorine {
namespace {

// Frames shown at a steady period; the titles the meter gives, in order.
std::vector<std::string> titles_for(std::uint32_t first, double period_ms, int frames) {
  FrameRateMeter meter;
  std::vector<std::string> titles;
  for (int frame = 0; frame < frames; ++frame) {
    // Starts as dashes so that any digit the meter leaves unwritten shows up in the title.
    char digits[4] = {'-', '-', '-', '-'};
    // The offset is cut to whole milliseconds, so periods of 1000/60 ms become steps of 16 and 17
    // ms; the cast back to 32 bits lets the wrap case roll past 0xFFFFFFFF.
    const auto now = static_cast<std::uint32_t>(first + static_cast<std::uint64_t>(frame * period_ms));
    if (meter.count_frame(now, digits)) titles.emplace_back(digits, 4);
  }
  return titles;
}

TEST(FrameRateMeter, ReadsTheRateOfEachInterval) {
  struct Case {
    const char* what;
    std::uint32_t first;
    double period_ms;
    int frames;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"50 a second", 1000, 20, 40, {"0050", "0050", "0050"}},
      {"60 a second, periods of 16 and 17 ms", 0, 1000.0 / 60, 61, {"0060", "0060", "0060", "0060"}},
      {"2,400 a second: 600 frames per update", 7, 1000.0 / 2400, 2401, {"2400", "2400", "2400", "2400"}},
      {"capped at 9999", 0, 0.05, 20001, {"9999", "9999", "9999", "9999"}},
      {"one frame a second: one update per frame", 0, 1000, 4, {"0001", "0001", "0001"}},
      {"3 a second: 333.3 ms per frame", 0, 1000.0 / 3, 4, {"0003", "0003", "0003"}},
      {"no update before 250 ms", 0, 10, 25, {}},
      {"the clock wraps mid-interval", 0xFFFFFF00u, 20, 40, {"0050", "0050", "0050"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(titles_for(c.first, c.period_ms, c.frames), c.titles) << c.what;
  }
}

TEST(FrameRateMeter, AStallShowsInTheNextUpdate) {
  FrameRateMeter meter;
  char digits[4];
  EXPECT_FALSE(meter.count_frame(0, digits));
  EXPECT_FALSE(meter.count_frame(100, digits));
  // One frame took two seconds: 2 frames over 2000 ms round to 1.
  ASSERT_TRUE(meter.count_frame(2000, digits));
  EXPECT_EQ(std::string(digits, 4), "0001");
  // Frames within one millisecond never divide by zero: they wait for 250 ms.
  for (int frame = 0; frame < 1000; ++frame) EXPECT_FALSE(meter.count_frame(2000, digits));
  // 1001 frames in 250 ms give 1001 * 1000 / 250 = 4004 per second.
  ASSERT_TRUE(meter.count_frame(2250, digits));
  EXPECT_EQ(std::string(digits, 4), "4004");
}

}  // namespace
}  // namespace vexmorine
