// The music the user names: folders, playlists read from the disk, and the
// checks made before the show takes the terminal.
#include "decoding/music_list.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "composer/ogg_vorbis_encoder.h"
#include "text/visible_text.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

class MusicFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root_);
    fs::create_directories(root_ / "album" / "sub");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string music(const std::string& name) {
    const fs::path path = root_ / name;
    std::vector<float> samples(2 * 4410, 0.1f);
    std::string reason;
    EXPECT_TRUE(composer::write_ogg_vorbis_file(path.string(), 44100, 2, samples, reason)) << reason;
    return path.string();
  }
  std::string text(const std::string& name, const std::string& content) {
    std::ofstream(root_ / name) << content;
    return (root_ / name).string();
  }

  fs::path root_ = fs::path(::testing::TempDir()) / ("vexmorine_music_list_" + std::to_string(getpid()));
};

TEST_F(MusicFolder, FolderGivesItsAudioFilesInNaturalOrder) {
  const std::string ten = music("album/10 end.ogg");
  const std::string two = music("album/2 middle.ogg");
  const std::string one = music("album/1 start.ogg");
  text("album/cover.jpg", "picture");
  text("album/.hidden.ogg", "hidden");
  const std::string deeper = music("album/sub/deeper.ogg");
  MusicList list;
  std::string error;
  ASSERT_TRUE(expand_music_paths({(root_ / "album").string()}, list, error)) << error;
  ASSERT_TRUE(check_music_list(list, error)) << error;
  EXPECT_EQ(list.tracks, (std::vector<std::string>{one, two, ten, deeper}));
  EXPECT_EQ(describe_tracks(list.tracks), "4 tracks, first " + one);
}

// A library: each folder's own tracks, then its subfolders in natural order,
// folder by folder; hidden folders, links back up and what is not a regular
// file are left out; what is not audio by its first bytes is left out before
// the show, with a note, and is not counted.
TEST_F(MusicFolder, LibraryIsReadFolderByFolder) {
  for (const char* folder : {"album/artist 10", "album/artist 2/disc 1", "album/.cache"}) {
    fs::create_directories(root_ / folder);
  }
  const std::string top = music("album/top.ogg");
  const std::string b10 = music("album/artist 10/b.ogg");
  const std::string a10 = music("album/artist 10/a.ogg");
  const std::string a2 = music("album/artist 2/a.ogg");
  const std::string disc = music("album/artist 2/disc 1/a.ogg");
  music("album/.cache/hidden.ogg");
  text("album/artist 2/liner notes.mp3", "these are words, not music");
  ::mkfifo((root_ / "album/artist 2/stream.ogg").c_str(), 0600);
  fs::create_directory_symlink("..", root_ / "album/artist 2/up");
  MusicList list;
  std::string error;
  ASSERT_TRUE(expand_music_paths({(root_ / "album").string()}, list, error)) << error;
  ASSERT_TRUE(check_music_list(list, error)) << error;
  EXPECT_EQ(list.tracks, (std::vector<std::string>{top, a2, disc, a10, b10}));
  ASSERT_EQ(list.notes.size(), 1u);
  EXPECT_NE(list.notes[0].find("liner notes.mp3' is not audio (by its first bytes)"), std::string::npos)
      << list.notes[0];
  EXPECT_EQ(describe_tracks(list.tracks), "5 tracks, first " + top);
}

// Root reads a folder whatever its mode: while this lives, the test's
// thread holds neither of the two capabilities that allow it
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) in its effective set, and then
// takes them back. Nothing changes for a user without them.
class WithoutReadingEverything {
 public:
  WithoutReadingEverything() {
    if (syscall(SYS_capget, &header_, kept_) != 0) return;
    __user_cap_data_struct reduced[2] = {kept_[0], kept_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    reduced_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutReadingEverything() {
    if (reduced_) syscall(SYS_capset, &header_, kept_);
  }
  WithoutReadingEverything(const WithoutReadingEverything&) = delete;
  WithoutReadingEverything& operator=(const WithoutReadingEverything&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct kept_[2]{};
  bool reduced_ = false;
};

// A subfolder that cannot be read is left out with a note, as a file is;
// when nothing else has music, the error names it.
TEST_F(MusicFolder, UnreadableSubfolderIsSkippedWithANote) {
  fs::create_directories(root_ / "album" / "locked");
  const std::string top = music("album/top.ogg");
  music("album/locked/inside.ogg");
  fs::create_directories(root_ / "empty" / "locked");
  ::chmod((root_ / "album" / "locked").c_str(), 0);
  ::chmod((root_ / "empty" / "locked").c_str(), 0);
  MusicList list, empty_list;
  std::string error, empty_error;
  bool expanded = false, empty_expanded = true;
  {
    const WithoutReadingEverything unprivileged;
    expanded = expand_music_paths({(root_ / "album").string()}, list, error);
    empty_expanded = expand_music_paths({(root_ / "empty").string()}, empty_list, empty_error);
  }
  ::chmod((root_ / "album" / "locked").c_str(), 0700);
  ::chmod((root_ / "empty" / "locked").c_str(), 0700);
  ASSERT_TRUE(expanded) << error;
  EXPECT_EQ(list.tracks, (std::vector<std::string>{top}));
  ASSERT_EQ(list.notes.size(), 1u);
  EXPECT_NE(list.notes[0].find("skipped the folder '"), std::string::npos) << list.notes[0];
  EXPECT_NE(list.notes[0].find("album/locked': Permission denied"), std::string::npos) << list.notes[0];
  EXPECT_FALSE(empty_expanded);
  EXPECT_NE(empty_error.find("is a folder without audio files (skipped the folder '"), std::string::npos)
      << empty_error;
  EXPECT_NE(empty_error.find("empty/locked': Permission denied)"), std::string::npos) << empty_error;
}

TEST_F(MusicFolder, PlaylistEntriesPlayInItsOrderAndBadOnesAreSkipped) {
  const std::string b = music("album/b.ogg");
  const std::string a = music("album/a.ogg");
  text("album/broken.ogg", "not music");
  ::mkfifo((root_ / "album/pipe.ogg").c_str(), 0600);
  const std::string list_path =
      text("list.m3u", "album/broken.ogg\nalbum/b.ogg\nalbum/missing.ogg\nalbum/pipe.ogg\nalbum/a.ogg\n");
  MusicList list;
  std::string error;
  ASSERT_TRUE(expand_music_paths({list_path}, list, error)) << error;
  ASSERT_TRUE(check_music_list(list, error)) << error;
  // Every entry is looked at before the show: what is missing, not a file or
  // not audio is left out, with a note each.
  EXPECT_EQ(list.tracks, (std::vector<std::string>{b, a}));
  ASSERT_EQ(list.notes.size(), 3u);
  EXPECT_NE(list.notes[0].find("broken.ogg' is not audio"), std::string::npos) << list.notes[0];
  EXPECT_NE(list.notes[1].find("missing.ogg': No such file"), std::string::npos) << list.notes[1];
  EXPECT_NE(list.notes[2].find("pipe.ogg': not a regular file"), std::string::npos) << list.notes[2];
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> given;  // relative to the test folder
  const char* expected;            // in the error
};

class RefusedMusic : public MusicFolder, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedMusic, IsAnErrorNamingThePathAndWhy) {
  music("album/good.ogg");
  text("notes.txt", "just text");
  text("empty.m3u", "# nothing\n");
  text("bad.m3u", "notes.txt\nnope.ogg\n");
  text("self.m3u", "# only itself\nself.m3u\n");
  text("urls.m3u", "http://radio.example/a\nhttp://radio.example/b\n");
  fs::create_directories(root_ / "covers");
  text("covers/front.jpg", "picture");
  std::vector<std::string> given;
  for (const std::string& path : GetParam().given) given.push_back((root_ / path).string());
  MusicList list;
  std::string error;
  const bool accepted = expand_music_paths(given, list, error) && check_music_list(list, error);
  EXPECT_FALSE(accepted);
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedMusic,
    ::testing::Values(RefusedCase{"missing_file", {"album/good.ogg", "gone.ogg"}, "gone.ogg': No such file"},
                      RefusedCase{"text_file", {"notes.txt"}, "notes.txt' is not audio"},
                      RefusedCase{"folder_without_audio", {"covers"}, "covers is a folder without audio"},
                      RefusedCase{"empty_playlist", {"empty.m3u"}, "empty.m3u is a playlist without entries"},
                      RefusedCase{"playlist_with_nothing_playable", {"bad.m3u"}, "none of the 2 tracks"},
                      RefusedCase{"every_reason_given", {"bad.m3u"}, "notes.txt' is not audio"},
                      RefusedCase{
                          "playlist_of_itself", {"self.m3u"}, "self.m3u: none of its entries is a file to play"},
                      RefusedCase{"playlist_of_urls", {"urls.m3u"}, "(skipped http://radio.example/a: only files"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param_info) { return std::string(param_info.param.name); });

struct PlaylistNoteCase {
  const char* name;
  std::string playlist;  // entries relative to the test folder
  const char* expected;  // in one of the notes
};

void PrintTo(const PlaylistNoteCase& note_case, std::ostream* out) { *out << note_case.name; }

class PlaylistNotes : public MusicFolder, public ::testing::WithParamInterface<PlaylistNoteCase> {};

// The entry left out is named in a note of at most about one name's length,
// and the good entry plays.
TEST_P(PlaylistNotes, SayWhatWasLeftOut) {
  const std::string good = music("album/good.ogg");
  music("album/late.ogg");
  MusicList list;
  std::string error;
  ASSERT_TRUE(expand_music_paths({text("list.m3u", GetParam().playlist)}, list, error)) << error;
  ASSERT_TRUE(check_music_list(list, error)) << error;
  EXPECT_EQ(list.tracks, std::vector<std::string>{good});
  std::string all_notes;
  for (const std::string& note : list.notes) {
    EXPECT_LE(note.size(), visible_name_limit + 100) << note.substr(0, 200);
    all_notes += note + "\n";
  }
  EXPECT_NE(all_notes.find(GetParam().expected), std::string::npos) << all_notes.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistNotes,
    ::testing::Values(
        PlaylistNoteCase{"nul_in_an_entry", std::string("album/late\0.ogg\nalbum/good.ogg\n", 30),
                         "late\\0.ogg: a file name cannot hold a NUL byte"},
        PlaylistNoteCase{"line_of_200_kb", "album/" + std::string(200'000, 'x') + ".ogg\nalbum/good.ogg\n",
                         "xxx...': File name too long"},
        PlaylistNoteCase{"larger_than_read",
                         "album/good.ogg\n#" + std::string(largest_playlist_bytes, '-') + "\nalbum/late.ogg\n",
                         "list.m3u: only its first 4 MB were read; the entries after them are left out"}),
    [](const ::testing::TestParamInfo<PlaylistNoteCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vexmorine
