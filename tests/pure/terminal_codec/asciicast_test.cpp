// The asciicast text of a recording: its header and its escaped events.
#include "terminal_codec/asciicast.h"

#include <gtest/gtest.h>

#include <string>

namespace vexmorine {
namespace {

TEST(Asciicast, HeaderGivesThePictureSizeAndEventsEscapeControlBytes) {
  EXPECT_EQ(asciicast_header(80, 50),
            "{\"version\": 2, \"width\": 80, \"height\": 50, \"env\": {\"TERM\": \"xterm-256color\"}}\n");
  const struct {
    double seconds;
    std::string bytes, line;
  } cases[] = {
      {0, "", "[0.000000, \"o\", \"\"]\n"},
      {1.5, "\x1b[2J\r\n\b\t", "[1.500000, \"o\", \"\\u001b[2J\\r\\n\\b\\u0009\"]\n"},
      {471.0000004, "\"q\\\x7f", "[471.000000, \"o\", \"\\\"q\\\\\\u007f\"]\n"},
      {0.1, "\xe2\x96\x91", "[0.100000, \"o\", \"\xe2\x96\x91\"]\n"},  // UTF-8 passes
  };
  for (const auto& c : cases) EXPECT_EQ(asciicast_event(c.seconds, c.bytes), c.line);
}

}  // namespace
}  // namespace vexmorine
