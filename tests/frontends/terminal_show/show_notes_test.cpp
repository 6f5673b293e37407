// The lines that answer the player's keys: text from outside folded to the
// ASCII of the note, the information line and the track's line.
#include "terminal_show/show_notes.h"

#include <gtest/gtest.h>

#include <string>

namespace vexmorine {
namespace {

// One case for ascii_text: the name gives the test its suffix, and the UTF-8 input is paired with
// the ASCII it must fold to.
struct FoldCase {
  const char* name;
  std::string utf8;
  std::string ascii;
};

// Lets gtest print only the case's name, not the struct's raw bytes.
void PrintTo(const FoldCase& fold_case, std::ostream* out) { *out << fold_case.name; }

class AsciiText : public ::testing::TestWithParam<FoldCase> {};

TEST_P(AsciiText, IsOneCharacterPerCharacter) { EXPECT_EQ(ascii_text(GetParam().utf8), GetParam().ascii); }

INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiText,
    ::testing::Values(FoldCase{"ascii_stays", "Artist - Title (1999)", "Artist - Title (1999)"},
                      FoldCase{"accents_go", "Vertige d\xC3\xA9j\xC3\xA0 \xC3\x89t\xC3\xA9", "Vertige deja Ete"},
                      FoldCase{"other_scripts_are_marked", "\xE6\x97\xA5\xE6\x9C\xAC x \xF0\x9F\x8E\xB5", "?? x ?"},
                      FoldCase{"controls_are_marked", "a\tb\x1b[2J", "a?b?[2J"},
                      FoldCase{"broken_utf8_is_marked", "a\xC3 b\x80", "a? b?"}),
    [](const ::testing::TestParamInfo<FoldCase>& param_info) { return std::string(param_info.param.name); });

TEST(InfoLine, NamesTheTimeTheSegmentTheLevelAndWhatPlays) {
  // 125.7 s reads 2:05, index 3 reads segment 4, and the title is folded to ASCII.
  EXPECT_EQ(info_line(125.7, 3, 8, "Art\xC3\xADst - Title"), "2:05  segment 4 of 17  level 8  Artist - Title");
  // With an empty title, the line ends after the level.
  EXPECT_EQ(info_line(0, 0, 10, ""), "0:00  segment 1 of 17  level 10");
}

TEST(TrackLine, NumbersTheTrackInAList) {
  EXPECT_EQ(track_line(2, 6, "A - B"), "track 2 of 6: A - B");
  // A list of one track shows only its name.
  EXPECT_EQ(track_line(1, 1, "song.ogg"), "song.ogg");
}

TEST(VolumeLine, SaysTheMute) {
  EXPECT_EQ(volume_line(85, false), "volume 85%");
  EXPECT_EQ(volume_line(85, true), "muted (volume 85%)");
}

TEST(KeyHelp, EveryLineFitsTheNote) {
  for (const std::string_view line : key_help_lines) EXPECT_LE(line.size(), 63u) << line;
}

}  // namespace
}  // namespace vexmorine
