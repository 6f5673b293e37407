/*
 * Checks that parse_frame_script turns each data line into a show time and eleven spectrum bins,
 * skips comment and blank lines, and on bad input returns false with an error that names the line.
 */
#include "show/frame_script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vexmorine {
namespace {

TEST(FrameScript, ReadsFramesSkippingCommentsAndBlankLines) {
  std::istringstream input(
      "# time and bins 0..10\n"
      "\n"
      "0 0 0 0 0.5 0 0 0 0 0 0 0.25\n"
      "   \t\n"
      "1.1 1 1 1 1 1 1 1 1 1 1 1e-1\n");
  std::vector<ScriptFrame> frames;
  std::string error;
  ASSERT_TRUE(parse_frame_script(input, frames, error)) << error;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].spectrum[3], 0.5f);
  EXPECT_EQ(frames[0].spectrum[10], 0.25f);
  // Only bins 0 to 10 come from the line, so index 11 stays 0.
  EXPECT_EQ(frames[0].spectrum[11], 0.0f);
  EXPECT_EQ(frames[1].show_time, 1.1f);
  EXPECT_EQ(frames[1].spectrum[10], 0.1f);
}

TEST(FrameScript, MalformedLinesAreNamed) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Line numbers count comment lines too, as the second case shows.
  const Case cases[] = {
      {"0 0 0 0 0 0 0 0 0 0 0\n", "line 1: expected 12 values"},
      {"# c\n0 0 0 0 0 0 0 0 0 0 0 x\n", "line 2: 'x' is not a number"},
      {"0 0 0 0 0 0 0 0 0 0 0 0 0\n", "line 1: more than 12 values"},
      {"2 0 0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0 0\n", "line 2: show_time goes backwards"},
      {"nan 0 0 0 0 0 0 0 0 0 0 0\n", "line 1: 'nan' is not a number"},
      {"0 0 0 0 0 0 0 0 0 0 0 0.5abc\n", "line 1: '0.5abc' is not a number"},
  };
  for (const Case& c : cases) {
    std::istringstream input(c.script);
    std::vector<ScriptFrame> frames;
    std::string error;
    EXPECT_FALSE(parse_frame_script(input, frames, error)) << c.script;
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
  }
}

}  // namespace
}  // namespace vexmorine
