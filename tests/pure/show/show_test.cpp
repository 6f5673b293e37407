#include "show/show.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scripted_platform.h"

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
