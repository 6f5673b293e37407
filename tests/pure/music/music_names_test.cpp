// Music lists by their names: natural name order and a playlist's text.
#include "music/music_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmorine {
namespace {

// The test requires that `before` sorts strictly before `after`.
struct OrderCase {
  const char* name;
  const char* before;
  const char* after;
};

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrder, PutsTheFirstBeforeTheSecond) {
  // Both directions are checked, so equal or reversed orders fail too, not just wrong ones.
  EXPECT_TRUE(natural_less(GetParam().before, GetParam().after));
  EXPECT_FALSE(natural_less(GetParam().after, GetParam().before));
}

// Runs of digits compare by value, so 2 sorts before 10 and 09 before 10; letters compare without
// case first, so apple sorts before Banana; only a full tie falls back to bytes, where 'A' sorts
// before 'a'.
INSTANTIATE_TEST_SUITE_P(Cases, NaturalOrder,
                         ::testing::Values(OrderCase{"numbers_by_value", "track 2.ogg", "track 10.ogg"},
                                           OrderCase{"leading_zeros_by_value", "09 a.ogg", "10 a.ogg"},
                                           OrderCase{"letters_before_case", "apple.ogg", "Banana.ogg"},
                                           OrderCase{"prefix_first", "a.ogg", "a2.ogg"},
                                           OrderCase{"digits_then_letters", "1 b.ogg", "1 c.ogg"},
                                           OrderCase{"ties_by_bytes", "A.ogg", "a.ogg"}),
                         [](const ::testing::TestParamInfo<OrderCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(Playlist, EntriesAreRelativeToItsFolderAndSkipWhatIsNotAFile) {
  std::vector<std::string> notes;
  // The text mixes CRLF and LF endings, a blank line, padding around an entry, and lines starting
  // with '#'; all of these must be skipped or trimmed.
  const std::vector<std::string> entries = parse_playlist(
      "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nsongs/one.mp3\r\n\r\n  /abs/two.flac  \n"
      "http://radio.example/stream\nother.m3u8\nthree.ogg",
      "/lists", notes);
  // A relative entry is joined to the playlist's folder and an absolute one is kept as it is;
  // order is kept.
  EXPECT_EQ(entries, (std::vector<std::string>{"/lists/songs/one.mp3", "/abs/two.flac", "/lists/three.ogg"}));
  // Skipped entries each leave one note, in order: the URL first, then the nested playlist.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("URL"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("playlist"), std::string::npos) << notes[1];
}

}  // namespace
}  // namespace vexmorine
