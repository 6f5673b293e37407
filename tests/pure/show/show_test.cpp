#include "show/show.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "scripted_platform.h"
#include "show/timeline.h"

namespace vexmorine {
namespace {

using testing::ScriptedPlatform;

TEST(Show, ReadsTheSpectrumOnceToBeginOncePerReadingSceneAndOnceToTint) {
  struct Case {
    float time;
    int reads;
  };
  // A frame is drawn by the segment that the previous frame's time chose.
  const Case cases[] = {
      {1.0f, 2},    // plasma alone: begin and tint
      {10.0f, 2},   // still plasma alone
      {10.5f, 3},   // plasma and the cube overlay
      {315.0f, 3},  // plasma and the cube overlay
      {315.5f, 3},  // the petal field
      {445.0f, 3},  // the petal field
      {445.5f, 2},  // the finale reads only the beat level
  };
  ScriptedPlatform platform;
  for (const Case& c : cases) platform.times.push_back(c.time);
  Show show;
  EXPECT_EQ(show.run(platform), ShowEnd::output_closed);
  ASSERT_EQ(platform.spectrum_reads.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(platform.spectrum_reads[i], cases[i].reads) << "frame at " << cases[i].time;
  }
}

TEST(Show, TheTitleShowsTheFrameRateAndEscEndsTheShowBeforeItsUpdate) {
  // A frame a second: from the second frame on, each frame ends an interval
  // of the frame-rate meter and sets the title (the last frame ends the run
  // as it is shown).
  ScriptedPlatform platform;
  platform.times = {1.0f, 2.0f, 3.0f, 4.0f};
  Show show;
  EXPECT_EQ(show.run(platform), ShowEnd::output_closed);
  EXPECT_EQ(platform.titles, (std::vector<std::string>{"VexMorine :  FPS=0001", "VexMorine :  FPS=0001"}));

  ScriptedPlatform escaped;
  escaped.times = {1.0f, 2.0f, 3.0f};
  escaped.escape_after = 1;
  EXPECT_EQ(show.run(escaped), ShowEnd::escape);
  EXPECT_EQ(escaped.frame, 1);
  EXPECT_TRUE(escaped.titles.empty());
}

struct SegmentCase {
  const char* name;
  int jump;                  // the segment jumped to before the first frame, or -1
  std::vector<float> times;  // the frames' show times
  std::vector<int> next;     // next_segment() after each frame
};

class ShowSegments : public ::testing::TestWithParam<SegmentCase> {};

// Each frame's time chooses the segment of the next: forward from the one
// that drew it, from the first when the time went back; after a jump, from
// the segment jumped to, though the time lies just below its start (a float
// of 9.23 s is 9.2299995).
TEST_P(ShowSegments, EachFrameChoosesTheNext) {
  const SegmentCase& c = GetParam();
  ScriptedPlatform platform;
  platform.times = c.times;
  // One more, so that the output stays open.
  platform.times.push_back(0.0f);
  Show show;
  show.reset(platform);
  if (c.jump >= 0) show.jump_to_segment(c.jump);
  std::vector<int> next;
  for (std::size_t i = 0; i < c.times.size(); ++i) {
    EXPECT_EQ(show.draw_next_frame(platform), std::nullopt) << "frame " << i;
    next.push_back(show.next_segment());
  }
  EXPECT_EQ(next, c.next);
}

INSTANTIATE_TEST_SUITE_P(Times, ShowSegments,
                         ::testing::Values(SegmentCase{"in_order", -1, {5.0f, 10.0f, 25.0f, 25.0f}, {0, 1, 2, 2}},
                                           SegmentCase{"past_ended_segments", -1, {5.0f, 100.0f}, {0, 5}},
                                           SegmentCase{"back_in_time", -1, {30.0f, 9.23f, 9.24f}, {2, 0, 1}},
                                           SegmentCase{"jump_just_below_its_start", 1, {9.23f, 9.23f, 9.3f}, {1, 1, 1}},
                                           SegmentCase{"no_jump_just_below_a_start", -1, {9.23f, 9.3f}, {0, 1}},
                                           SegmentCase{"jump_back", 2, {30.0f, 9.3f}, {2, 1}}),
                         [](const ::testing::TestParamInfo<SegmentCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The first frame at 471 s or later is drawn and ends the show; after it the
// step draws nothing.
TEST(Show, TheFrameAtTheEndFinishesTheShow) {
  ScriptedPlatform platform;
  platform.times = {470.9f, 471.0f, 5.0f};
  Show show;
  show.reset(platform);
  EXPECT_EQ(show.draw_next_frame(platform), std::nullopt);
  EXPECT_EQ(show.draw_next_frame(platform), ShowEnd::finished);
  EXPECT_EQ(show.draw_next_frame(platform), ShowEnd::finished);
  EXPECT_EQ(platform.frame, 1);
  EXPECT_EQ(show.next_segment(), segment_count);
}

// Two shows, or two runs of one, start from the same state and give the same
// picture.
TEST(Show, RunsAreIndependent) {
  ScriptedPlatform first, second;
  first.times = second.times = {5.0f, 12.0f, 12.5f};
  first.spectrum[5] = second.spectrum[5] = 0.6f;
  first.spectrum[6] = second.spectrum[6] = 0.9f;
  Show one, other;
  one.run(first);
  other.run(second);
  EXPECT_EQ(std::memcmp(&one.display(), &other.display(), sizeof(DisplayState)), 0);
  EXPECT_EQ(one.beat_level(), other.beat_level());
  ScriptedPlatform again = second;
  again.frame = -1;
  again.spectrum_reads.clear();
  other.run(again);
  EXPECT_EQ(std::memcmp(&one.display(), &other.display(), sizeof(DisplayState)), 0);
}

}  // namespace
}  // namespace vexmorine
