#include "show/frame_script.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "text/visible_text.h"

namespace vexmorine {
namespace {

// Every frame of a script; false with `error` at the first malformed line.
bool read_script(const std::string& text, std::vector<ScriptFrame>& frames, std::string& error) {
  std::istringstream input(text);
  FrameScriptReader reader(input);
  ScriptFrame frame{};
  for (;;) {
    switch (reader.next(frame, error)) {
      case FrameScriptReader::Step::frame: frames.push_back(frame); break;
      case FrameScriptReader::Step::end: return true;
      case FrameScriptReader::Step::error: return false;
    }
  }
}

// The parts one after another (GCC 12 warns wrongly on "literal" + string).
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string text;
  (text.append(parts), ...);
  return text;
}

std::string zeros(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " 0";
  return text;
}

TEST(FrameScript, ReadsFramesSkippingCommentsAndBlankLines) {
  std::vector<ScriptFrame> frames;
  std::string error;
  ASSERT_TRUE(
      read_script("# time and bins 0..10\n"
                  "\n"
                  "0 0 0 0 0.5 0 0 0 0 0 0 0.25\n"
                  "   \t\n"
                  "  # an indented comment\n"
                  "1.1 1 1 1 1 1 1 1 1 1 1 1e-1\r\n"
                  "2 0 0 0 0 0 0 0 0 0 0 0",
                  frames, error))
      << error;
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].spectrum[3], 0.5f);
  EXPECT_EQ(frames[0].spectrum[10], 0.25f);
  EXPECT_EQ(frames[0].spectrum[11], 0.0f);
  EXPECT_EQ(frames[1].show_time, 1.1f);
  EXPECT_EQ(frames[1].spectrum[10], 0.1f);
  EXPECT_EQ(frames[2].show_time, 2.0f);
}

TEST(FrameScript, MalformedLinesAreNamed) {
  struct Case {
    std::string script;
    const char* error;
  };
  const Case cases[] = {
      {"0 0 0 0 0 0 0 0 0 0 0\n", "line 1: expected 12 values"},
      {"# c\n0 0 0 0 0 0 0 0 0 0 0 x\n", "line 2: 'x' is not a finite number"},
      {"0 0 0 0 0 0 0 0 0 0 0 0 0\n", "line 1: more than 12 values"},
      {"2 0 0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0 0\n", "line 2: show_time goes backwards"},
      {"nan 0 0 0 0 0 0 0 0 0 0 0\n", "line 1: 'nan' is not a finite number"},
      {"0 0 0 0 0 0 0 0 0 0 0 inf\n", "line 1: 'inf' is not a finite number"},
      {"0 0 0 0 0 0 0 0 0 0 0 1e999\n", "line 1: '1e999' is not a finite number"},
      {"0 0 0 0 0 0 0 0 0 0 0 0.5abc\n", "line 1: '0.5abc' is not a finite number"},
      // Decimal only.
      {"0x10 0 0 0 0 0 0 0 0 0 0 0\n", "line 1: '0x10' is not a finite number"},
      // Negative times are refused, not dropped (fault 7).
      {cat("-3", zeros(11), "\n0", zeros(11), "\n"), "line 1: show_time '-3' is before the start of the show"},
      // A time a float cannot hold (fault 10).
      {cat("1e39", zeros(11), "\n"), "line 1: show_time '1e39' is too large for a float"},
      // Lines are bounded (fault 8): one byte over the limit.
      {cat(std::string(script_line_limit + 1, '0'), "\n"), "line 1: longer than 4096 bytes"},
      {cat("0", zeros(11), "\n", std::string(script_line_limit + 1, ' ')), "line 2: longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptFrame> frames;
    std::string error;
    EXPECT_FALSE(read_script(c.script, frames, error)) << c.script.substr(0, 40);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
  }
}

TEST(FrameScript, LinesUpToTheLimitAreRead) {
  std::string line = cat("0", zeros(11));
  line += std::string(script_line_limit - line.size(), ' ');
  std::vector<ScriptFrame> frames;
  std::string error;
  EXPECT_TRUE(read_script(cat(line, "\n", line), frames, error)) << error;
  EXPECT_EQ(frames.size(), 2u);
}

// Values at the edges of what a double and a float take (faults 5 and 10).
TEST(FrameScript, NumbersAreTakenAsRoundedAndTheSpectrumClamped) {
  struct Case {
    const char* time;
    const char* value;
    float expected_time;
    float expected_value;
  };
  const Case cases[] = {
      {"1e-320", "4.9e-324", 0.0f, 0.0f},  // subnormal doubles round to float 0
      {"0", "1e-400", 0.0f, 0.0f},         // underflows to 0
      {"0", "1e38", 0.0f, 1.0f},           // far above 1: clamped
      {"0", "1e300", 0.0f, 1.0f},          // beyond a float: clamped first
      {"0", "-1e300", 0.0f, 0.0f},        {"0", "-0", 0.0f, 0.0f},     {"0", "0.75", 0.0f, 0.75f},
      {"3.4e38", "1", 3.4e38f, 1.0f},     {"+16", "0.5", 16.0f, 0.5f},
  };
  for (const Case& c : cases) {
    std::vector<ScriptFrame> frames;
    std::string error;
    ASSERT_TRUE(read_script(cat(c.time, zeros(5), " ", c.value, zeros(5)), frames, error))
        << c.time << " " << c.value << ": " << error;
    EXPECT_EQ(frames[0].show_time, c.expected_time) << c.time;
    EXPECT_EQ(frames[0].spectrum[5], c.expected_value) << c.value;
    EXPECT_FALSE(std::signbit(frames[0].spectrum[5])) << c.value;
  }
}

// Script bytes in messages (fault 9): escaped, cut, whole past a NUL.
TEST(FrameScript, MessagesShowScriptBytesEscapedAndCut) {
  struct Case {
    std::string token;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1b[31mred", "'\\x1b[31mred'"},
      {std::string("a\0b", 3), "'a\\0b'"},
      {"\x7f\xff\\", "'\\x7f\\xff\\\\'"},
      {std::string(10'000'000, 'x'), cat("'", std::string(visible_text_limit, 'x'), "...'")},
  };
  for (const Case& c : cases) {
    std::vector<ScriptFrame> frames;
    std::string error;
    EXPECT_FALSE(read_script(cat("0", zeros(10), " ", c.token), frames, error));
    const std::string expected = cat("line 1: ", c.shown, " is not a finite number");
    EXPECT_EQ(error, c.token.size() > script_line_limit ? "line 1: longer than 4096 bytes" : expected);
  }
  EXPECT_EQ(visible_text(std::string(10'000'000, 'x')), cat(std::string(visible_text_limit, 'x'), "..."));
  EXPECT_EQ(visible_text("tab\there\n"), "tab\\there\\n");
}

// A script is read one line at a time: a long one is read in constant memory,
// which the reader's fixed line buffer ensures; here, many lines read as a
// stream and an error after them still names its line.
TEST(FrameScript, StreamsLineByLine) {
  std::stringstream input;
  for (int i = 0; i < 20000; ++i) input << i << zeros(11) << "\n";
  input << "x\n";
  FrameScriptReader reader(input);
  ScriptFrame frame{};
  std::string error;
  int frames = 0;
  while (reader.next(frame, error) == FrameScriptReader::Step::frame) ++frames;
  EXPECT_EQ(frames, 20000);
  EXPECT_EQ(error.rfind("line 20001: expected 12 values", 0), 0u) << error;
  // The error stays.
  EXPECT_EQ(reader.next(frame, error), FrameScriptReader::Step::error);
}

}  // namespace
}  // namespace vexmorine
