// What libraries write to standard error during the show comes back after
// it, each line made visible: a device's description or a file's tag quoted
// by a library cannot act on the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "terminal/terminal_stderr_capture.h"

namespace vexmorine {
namespace {

void write_to_standard_error(const std::string& text) {
  ASSERT_EQ(::write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

struct CapturedCase {
  const char* name;
  std::string written;
  std::string returned;
};

void PrintTo(const CapturedCase& captured, std::ostream* out) { *out << captured.name; }

class StderrCaptureTest : public ::testing::TestWithParam<CapturedCase> {};

TEST_P(StderrCaptureTest, GivesBackTheLinesMadeVisible) {
  StderrCapture capture;
  write_to_standard_error(GetParam().written);
  EXPECT_EQ(capture.finish(), GetParam().returned);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StderrCaptureTest,
    ::testing::Values(CapturedCase{"plain_lines", "first\nsecond\n", "first\nsecond\n"},
                      CapturedCase{"escape_codes", "device \x1b]0;PWNED\x07\x1b[2J here\n",
                                   "device \\x1b]0;PWNED\\x07\\x1b[2J here\n"},
                      CapturedCase{"driver_chatter_left_out", "ALSA lib pcm.c: no card\nkept\n", "kept\n"},
                      CapturedCase{"long_line_cut", std::string(5000, 'x') + "\n", std::string(1024, 'x') + "...\n"}),
    [](const ::testing::TestParamInfo<CapturedCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vexmorine
