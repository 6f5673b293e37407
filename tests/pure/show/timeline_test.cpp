#include "show/timeline.h"

#include <gtest/gtest.h>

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

TEST(Timeline, EachSegmentStartLiesInItsSegment) {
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
