#include "show/timeline.h"

#include <gtest/gtest.h>

#include "app/command_line.h"

namespace vexmorine {
namespace {

TEST(Timeline, EachFrameTimeDecidesTheSegmentOfTheNextFrame) {
  struct Case {
    int segment;
    float frame_time;
    int next;  // 0-based; 17 = the show is over
  };
  const Case cases[] = {
      {0, 0.0f, 0},      {0, 9.20f, 0},    {0, 9.25f, 1},     // the frame at 9.25 still showed segment 1
      {0, 9.23f, 0},                                          // the float 9.23 lies just below the double end 9.23
      {1, 21.2f, 1},     {11, 307.0f, 11}, {11, 319.0f, 13},  // a stall over the calm segment skips it
      {0, 444.0f, 16},                                        // only the finale is left
      {16, 470.99f, 16}, {16, 471.0f, 17},                    // the show ends after the first frame at 471
      {16, 600.0f, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segment_after_frame(c.segment, c.frame_time), c.next)
        << "segment " << c.segment << " at " << c.frame_time;
  }
}

// A moment of the show as --start and --from take it: seconds, or s:N for
// the start of segment N; anything else is refused.
TEST(Timeline, ShowMomentsAreSecondsOrSegmentStarts) {
  struct Case {
    const char* text;
    bool accepted;
    double seconds;
  };
  const Case cases[] = {
      {"0", true, 0.0},       {"205.4", true, 205.4}, {"s:1", true, 0.0}, {"s:2", true, 9.23}, {"s:9", true, 176.3},
      {"s:17", true, 443.46}, {"s:0", false, 0},      {"s:18", false, 0}, {"s:", false, 0},    {"s:-1", false, 0},
      {"s:1.5", false, 0},    {"s:007", false, 0},    {"S:3", false, 0},  {"-1", false, 0},    {"1e999", false, 0},
      {"0x10", false, 0},     {"", false, 0},         {" 5", false, 0},
  };
  for (const Case& c : cases) {
    double seconds = -1;
    EXPECT_EQ(parse_show_moment(c.text, seconds), c.accepted) << "'" << c.text << "'";
    if (c.accepted) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
  // Segment starts and the segments that hold them.
  for (int segment = 0; segment < segment_count; ++segment) {
    EXPECT_EQ(segment_at(segment_start(segment)), segment);
  }
  EXPECT_EQ(segment_at(-3.0), 0);
  EXPECT_EQ(segment_at(471.0), segment_count);
}

TEST(Timeline, OnlyTheCalmSegmentUsesShadeBlocksAndEndsAreOrdered) {
  for (int i = 0; i < segment_count; ++i) {
    EXPECT_EQ(show_segments[i].mode, i == 12 ? GlyphMode::shades : GlyphMode::dots) << "segment " << i + 1;
    if (i > 0) {
      EXPECT_LT(show_segments[i - 1].end_time, show_segments[i].end_time);
    }
  }
  EXPECT_EQ(show_segments[segment_count - 1].end_time, 471.0);
}

}  // namespace
}  // namespace vexmorine
