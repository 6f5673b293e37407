#include <gtest/gtest.h>

#include "app/command_line.h"

namespace vexmorine {
namespace {

// A moment of the show as --start, --from and --at take it: seconds, M:SS,
// or s:N for the start of segment N; anything else is refused.
TEST(ShowMoment, IsSecondsOrASegmentStart) {
  struct Case {
    const char* text;
    bool accepted;
    double seconds;
  };
  const Case cases[] = {
      {"0", true, 0.0},
      {"205.4", true, 205.4},
      {"s:1", true, 0.0},
      {"s:2", true, 9.23},
      {"s:9", true, 176.3},
      {"s:17", true, 443.46},
      {"s:0", false, 0},
      {"s:18", false, 0},
      {"s:", false, 0},
      {"s:-1", false, 0},
      {"s:1.5", false, 0},
      {"s:007", false, 0},
      {"s:07", false, 0},
      {"S:3", false, 0},
      {"-1", false, 0},
      {"1e999", false, 0},
      {"0x10", false, 0},
      {"", false, 0},
      {" 5", false, 0},
      // As a clock writes it: M:SS or H:MM:SS, the seconds below 60.
      {"1:30", true, 90.0},
      {"0:05.5", true, 5.5},
      {"7:50", true, 470.0},
      {"1:02:03", true, 3723.0},
      {"90:00", true, 5400.0},
      {"1:60", false, 0},
      {"1:5", false, 0},
      {"1:30.", false, 0},
      {"1:2:03", false, 0},
      {"-1:30", false, 0},
      {"1:-30", false, 0},
      {":30", false, 0},
      {"1:30:", false, 0},
      {"1:3e1", false, 0},
      {"1:30 ", false, 0},
  };
  for (const Case& c : cases) {
    double seconds = -1;
    EXPECT_EQ(parse_show_moment(c.text, seconds), c.accepted) << "'" << c.text << "'";
    if (c.accepted) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

}  // namespace
}  // namespace vexmorine
