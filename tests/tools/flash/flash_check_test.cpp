/*
 * Tests the flash checker: argument parsing from a table of cases, the M:SS formatting of times,
 * and whole runs over cells files written here. Each run uses a two-glyph PSF font and reads
 * either a flashing or a still picture. parse_arguments fills a Plan, and run_flash_check reads
 * the files that the Plan names. It writes a summary to one stream, problems to another and, when
 * csv is set, a table of transitions per second. Its exit code is 0 for a pass, 1 when some second
 * is over the threshold and 2 when a file cannot be read.
 */
#include "flash/flash_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "flash/flash_report.h"
#include "psf_fixture.h"
#include "scratch_folder.h"

namespace vexmorine::flash_check {
namespace {

// One row of the argument table. fps and from are checked only when parses is true, and error only
// when it is false.
struct ArgumentsCase {
  const char* name;
  std::vector<std::string_view> arguments;
  bool parses;
  int fps;
  double from;
  std::string_view error;  // a part of it, when it does not parse
};

// Lets gtest print a case by its name rather than by its raw bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << c.name; }
// Uses the case's name as the test's name, so these names must be unique and valid identifiers.
std::string arguments_case_name(const ::testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; }

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, GiveThePlanOrAReason) {
  const ArgumentsCase& c = GetParam();
  Plan plan;
  std::string error;
  // On a mismatch, the parser's message is printed.
  ASSERT_EQ(parse_arguments(c.arguments, plan, error), c.parses) << error;
  if (c.parses) {
    EXPECT_EQ(plan.fps, c.fps);
    EXPECT_DOUBLE_EQ(plan.from, c.from);
  } else {
    // Only a part of the message is matched, so its wording may change around that part.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// A value of 5:13 parses as 5·60 + 13 = 313 s, while 1:60 is rejected because the seconds must
// stay below 60.
const ArgumentsCase arguments_cases[] = {
    {"cells_alone_takes_the_defaults", {"--cells", "show.cells"}, true, 30, 0.0, ""},
    {"fps_and_from_in_seconds", {"--cells", "a", "--fps", "60", "--from", "12.5"}, true, 60, 12.5, ""},
    {"from_as_minutes_and_seconds", {"--from", "5:13", "--cells", "a"}, true, 30, 313.0, ""},
    {"no_cells", {"--fps", "30"}, false, 0, 0.0, "--cells FILE is needed"},
    {"fps_zero", {"--cells", "a", "--fps", "0"}, false, 0, 0.0, "--fps takes a whole number"},
    {"fps_not_whole", {"--cells", "a", "--fps", "29.97"}, false, 0, 0.0, "--fps takes a whole number"},
    {"from_negative", {"--cells", "a", "--from", "-1"}, false, 0, 0.0, "--from takes SECONDS or M:SS"},
    {"from_seconds_past_59", {"--cells", "a", "--from", "1:60"}, false, 0, 0.0, "--from takes SECONDS or M:SS"},
    {"unknown_option", {"--cells", "a", "--video", "b"}, false, 0, 0.0, "unknown option --video"},
    {"option_without_value", {"--cells"}, false, 0, 0.0, "--cells needs a value"},
};
INSTANTIATE_TEST_SUITE_P(Table, Arguments, ::testing::ValuesIn(arguments_cases), arguments_case_name);

TEST(Arguments, HelpAsksForTheUsageAlone) {
  Plan plan;
  std::string error;
  const std::vector<std::string_view> arguments = {"--help"};
  // --help parses without --cells, which is required otherwise.
  ASSERT_TRUE(parse_arguments(arguments, plan, error));
  EXPECT_TRUE(plan.help);
}

TEST(MinutesSeconds, RoundsDownToTheSecond) {
  EXPECT_EQ(minutes_seconds(0.0), "0:00");
  EXPECT_EQ(minutes_seconds(59.9), "0:59");
  EXPECT_EQ(minutes_seconds(313.0), "5:13");
  // Minutes are not folded into hours, so 3600 s prints as 60:00.
  EXPECT_EQ(minutes_seconds(3600.0), "60:00");
}

// A cells file as render writes it: a 4 Hz flash between black and white
// backgrounds over the first 1200 cells (30 %) for 4 s, then 1 s still;
// or 5 s of a still picture.
std::string write_cells(const std::string& name, bool flashing) {
  // 150 frames at 30 fps last 5 s.
  const std::string path = (testing::scratch_folder() / name).string();
  std::ofstream out(path, std::ios::binary);
  for (int frame = 0; frame < 150; ++frame) {
    // frame·8/30 steps up every 3.75 frames, and its parity gives 8 colour changes a second. The
    // first second, frames 0 to 29 with values 0 to 7, has 7 changes. Each later second also
    // counts the change at its own start, so it has 8.
    const bool white = flashing && frame < 120 && (frame * 8 / 30) % 2 == 1;
    std::vector<char> bytes(bytes_per_frame, 0);
    for (int cell = 0; cell < screen_cells; ++cell) {
      bytes[static_cast<std::size_t>(cell)] = ' ';
      // Each frame holds one character byte per cell and then two attribute bytes per cell, of
      // which only the low one is set. 0xF0 gives a white background and 0x07 grey on black.
      bytes[static_cast<std::size_t>(screen_cells + 2 * cell)] = static_cast<char>(white && cell < 1200 ? 0xF0 : 0x07);
    }
    out.write(bytes.data(), bytes_per_frame);
  }
  return path;
}

// A font of two glyphs: the blank and the full block.
std::string write_font() {
  const std::string path = (testing::scratch_folder() / "two_glyphs.psf").string();
  const std::vector<std::uint8_t> font = testing::psf1_font(
      8, {{std::vector<std::string>(8, "........"), {U' '}}, {std::vector<std::string>(8, "########"), {0x2588}}});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), font.size());
  return path;
}

// Reads the file as text, one line per entry, with the line endings removed.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FlashCheck, AFlashOverThreeTenthsFailsEverySecondItReaches) {
  Plan plan;
  plan.cells = write_cells("flash.cells", true);
  plan.font = write_font();
  plan.csv = (testing::scratch_folder() / "flash.csv").string();
  // Starting at 60 s moves the reported times to 1:00 to 1:05 and the CSV times to 60.000 onward.
  plan.from = 60.0;
  std::ostringstream out, errors;
  EXPECT_EQ(run_flash_check(plan, out, errors), 1) << errors.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("150 frames at 30 fps, 1:00 to 1:05"), std::string::npos) << text;
  // The first second with the most transitions, 8, is 1:01.
  EXPECT_NE(text.find("luminance: 5 s over the threshold, 0 extended failures, worst second 1:01 (8 transitions)"),
            std::string::npos)
      << text;
  // Swapping between black and white never counts as a red transition.
  EXPECT_NE(text.find("red: 0 s over the threshold, 0 extended failures, worst second none"), std::string::npos)
      << text;
  EXPECT_NE(text.find("flashes: 5 s over the threshold, worst at 1:01 (8 transitions)"), std::string::npos) << text;
  const std::vector<std::string> expected = {
      "time,luminance_transitions,red_transitions,verdict",
      "60.000,7,0,over",
      "61.000,8,0,over",
      "62.000,8,0,over",
      "63.000,8,0,over",
      "64.000,8,0,over",
  };
  EXPECT_EQ(lines_of(plan.csv), expected);
}

TEST(FlashCheck, AStillPicturePasses) {
  Plan plan;
  plan.cells = write_cells("still.cells", false);
  plan.font = write_font();
  std::ostringstream out, errors;
  EXPECT_EQ(run_flash_check(plan, out, errors), 0) << errors.str();
  EXPECT_NE(out.str().find("luminance: 0 s over the threshold"), std::string::npos) << out.str();
  // The five still seconds are all checked, and none is over the threshold.
  EXPECT_NE(out.str().find("flashes: no second over the threshold (5 s checked)"), std::string::npos) << out.str();
}

TEST(FlashCheck, AMissingFileIsAnError) {
  Plan plan;
  plan.cells = (testing::scratch_folder() / "none.cells").string();
  plan.font = write_font();
  std::ostringstream out, errors;
  // A cells file that cannot be read gives code 2, not a failing verdict.
  EXPECT_EQ(run_flash_check(plan, out, errors), 2);
  EXPECT_NE(errors.str().find("cannot read"), std::string::npos) << errors.str();
}

}  // namespace
}  // namespace vexmorine::flash_check
