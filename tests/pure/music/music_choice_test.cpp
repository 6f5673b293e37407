// The choice of music: --music, then the show's own file in the working
// directory, then the stand-in beside the program (build tree) or under the
// program's prefix (installed, wherever the prefix was moved).
#include "music/music_choice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vexmorine {
namespace {

struct ChoiceCase {
  const char* name;
  std::vector<std::string> given;  // the tracks given with --music
  std::string program;
  std::set<std::string> files;  // what exists
  std::string chosen;           // "" = none
};

const std::vector<ChoiceCase> choice_cases = {
    {"given_wins_over_everything",
     {"my music.ogg"},
     "/usr/bin/vexmorine",
     {"Vertige_des_pixels.ogg", "/usr/share/vexmorine/standin.ogg"},
     "my music.ogg"},
    {"given_list_is_named_by_count_and_first",
     {"/music/a.ogg", "/music/b.mp3"},
     "/usr/bin/vexmorine",
     {"Vertige_des_pixels.ogg"},
     "2 tracks, first /music/a.ogg"},
    {"show_music_in_working_directory",
     {},
     "/usr/bin/vexmorine",
     {"Vertige_des_pixels.ogg", "/usr/share/vexmorine/standin.ogg"},
     "Vertige_des_pixels.ogg"},
    {"build_tree_standin_beside_program",
     {},
     "/src/build/src/app/vexmorine",
     {"/src/build/src/app/standin.ogg"},
     "/src/build/src/app/standin.ogg"},
    {"beside_program_before_prefix",
     {},
     "/opt/v/bin/vexmorine",
     {"/opt/v/bin/standin.ogg", "/opt/v/share/vexmorine/standin.ogg"},
     "/opt/v/bin/standin.ogg"},
    {"installed_prefix",
     {},
     "/usr/bin/vexmorine",
     {"/usr/share/vexmorine/standin.ogg"},
     "/usr/share/vexmorine/standin.ogg"},
    {"moved_prefix",
     {},
     "/tmp/moved here/bin/vexmorine",
     {"/tmp/moved here/share/vexmorine/standin.ogg"},
     "/tmp/moved here/share/vexmorine/standin.ogg"},
    {"program_at_the_root", {}, "/vexmorine", {"/share/vexmorine/standin.ogg"}, "/share/vexmorine/standin.ogg"},
    {"other_prefixes_are_not_searched", {}, "/opt/v/bin/vexmorine", {"/usr/share/vexmorine/standin.ogg"}, ""},
    {"unknown_program_path", {}, "", {"/usr/share/vexmorine/standin.ogg", "standin.ogg"}, ""},
    {"nothing_anywhere", {}, "/usr/bin/vexmorine", {}, ""},
};

class MusicChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MusicChoiceTest, ChoosesInOrder) {
  const ChoiceCase& c = GetParam();
  std::vector<std::string> asked;
  const MusicChoice choice = choose_music(c.given, c.program, [&](const std::string& path) {
    asked.push_back(path);
    return c.files.count(path) > 0;
  });
  const std::string chosen = choice.tracks.empty() ? "" : choice.tracks.front();
  EXPECT_EQ(chosen, c.given.size() > 1 ? c.given.front() : c.chosen);
  // One line, always starting the same way, naming the file chosen.
  EXPECT_EQ(choice.note.rfind("Music: ", 0), 0u) << choice.note;
  EXPECT_EQ(choice.note.find('\n'), std::string::npos) << choice.note;
  EXPECT_NE(choice.note.find(c.chosen.empty() ? "none found" : c.chosen), std::string::npos) << choice.note;
  if (c.chosen.empty()) {
    // The note names every place looked at; the reason is one line.
    ASSERT_FALSE(choice.reason.empty());
    EXPECT_EQ(choice.reason.find('\n'), std::string::npos) << choice.reason;
    for (const std::string& place : asked) EXPECT_NE(choice.note.find(place), std::string::npos) << place;
  } else {
    EXPECT_EQ(choice.reason, "");
  }
  if (!c.given.empty()) {
    EXPECT_TRUE(asked.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MusicChoiceTest, ::testing::ValuesIn(choice_cases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

// Without music, the note names the places looked, and the line under the
// message box says what to do.
TEST(MusicChoice, WithoutMusicSaysWhereItLookedAndWhatToDo) {
  const MusicChoice choice = choose_music({}, "/opt/v/bin/vexmorine", [](const std::string&) { return false; });
  EXPECT_EQ(choice.note,
            "Music: none found (no Vertige_des_pixels.ogg in the working directory, no /opt/v/bin/standin.ogg, no "
            "/opt/v/share/vexmorine/standin.ogg).");
  EXPECT_EQ(choice.reason, "No music: give --music FILE, or put Vertige_des_pixels.ogg in this folder.");
}

}  // namespace
}  // namespace vexmorine
