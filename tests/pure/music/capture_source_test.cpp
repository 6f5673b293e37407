// Which source --listen means: the default, a number, a name or part of one,
// and the mistakes.
#include "music/capture_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmorine {
namespace {

// The tests count these three names from 1, so "2" picks the microphone while "0" and "4" fall
// outside, and "monitor" matches two of them but "hdmi" matches only one.
const std::vector<std::string> sources = {"Monitor of Null Output", "Built-in Microphone", "Monitor of HDMI Output"};

// One row of the table: the default monitor, the text given to --listen, whether a choice should
// be made, and either the exact name expected or a fragment the error must contain.
struct ChoiceCase {
  const char* name;
  std::string default_monitor;
  std::string wanted;
  bool chosen;
  std::string opened;  // the name to open, or a word of the error
};

// With this, gtest prints the case's name instead of the struct's raw bytes when a case fails.
void PrintTo(const ChoiceCase& choice, std::ostream* out) { *out << choice.name; }

class SourceChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SourceChoiceTest, ChoosesOrSaysWhy) {
  const ChoiceCase& c = GetParam();
  SourceChoice choice;
  std::string error;
  // ASSERT stops a case whose verdict is wrong, so the branches below only check cases that
  // succeed or fail as expected; the error text is printed to show why.
  ASSERT_EQ(choose_capture_source(sources, c.default_monitor, c.wanted, choice, error), c.chosen) << error;
  if (c.chosen) {
    EXPECT_EQ(choice.name, c.opened);
    // This holds even when no monitor is known and the name to open is empty, so the user is
    // always shown something.
    EXPECT_FALSE(choice.shown.empty());
  } else {
    // Only a fragment is matched, so the wording around it may change without breaking the test.
    EXPECT_NE(error.find(c.opened), std::string::npos) << error;
  }
}

// The generator turns each case's name into the test's name, so each name must be unique and valid
// as a gtest identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceChoiceTest,
    ::testing::Values(ChoiceCase{"default_is_the_monitor", "Monitor of Null Output", "", true,
                                 "Monitor of Null Output"},
                      ChoiceCase{"no_monitor_the_default_device", "", "", true, ""},
                      ChoiceCase{"by_number", "", "2", true, "Built-in Microphone"},
                      ChoiceCase{"by_whole_name", "", "Monitor of HDMI Output", true, "Monitor of HDMI Output"},
                      ChoiceCase{"by_part_of_a_name_any_case", "", "hdmi", true, "Monitor of HDMI Output"},
                      ChoiceCase{"number_zero", "", "0", false, "numbered 1 to 3"},
                      ChoiceCase{"number_past_the_end", "", "4", false, "numbered 1 to 3"},
                      ChoiceCase{"part_of_two_names", "", "monitor", false, "several"},
                      ChoiceCase{"no_such_name", "", "USB", false, "no source"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param_info) { return std::string(param_info.param.name); });

TEST(SourceChoice, NoSourceAtAll) {
  SourceChoice choice;
  std::string error;
  // An empty list is refused before --listen is read at all.
  EXPECT_FALSE(choose_capture_source({}, "", "", choice, error));
  EXPECT_NE(error.find("no capture source"), std::string::npos) << error;
}

TEST(SourceChoice, ListNumbersFromOneAndMarksTheDefault) {
  // Sources are numbered from 1, matching the numbers --listen accepts; the note appears only on
  // the source given as the default monitor.
  EXPECT_EQ(source_list_text(sources, "Monitor of Null Output"),
            "1  Monitor of Null Output  (default: what the default output plays)\n"
            "2  Built-in Microphone\n"
            "3  Monitor of HDMI Output\n");
}

}  // namespace
}  // namespace vexmorine
