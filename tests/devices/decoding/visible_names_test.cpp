// Names the user never typed (a file in a folder, a sound server's source, a
// program's own path) reach the terminal only made visible: every message
// that names one holds no control byte and no byte above ASCII, so that no
// escape code in a name retitles the window or clears the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "decoding/music_list.h"
#include "decoding/music_stream.h"
#include "music/capture_source.h"
#include "music/music_choice.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

// A title change, a screen clear, and the one-byte CSI some terminals take.
const std::string hostile =
    "\x1b]0;PWNED\x07\x1b[2J\x9b"
    "2J";

struct NameCase {
  const char* name;
  // The message built around `hostile`, in a folder the test may write to.
  std::function<std::string(const fs::path& folder)> message;
  bool lines_allowed = false;  // whether the message may span several lines
};

void PrintTo(const NameCase& name_case, std::ostream* out) { *out << name_case.name; }

// The choice with the stand-in beside the program found or not (and never
// the show's own file).
std::string chosen_note(const std::vector<std::string>& given, const std::string& program, bool found) {
  const MusicChoice choice = choose_music(
      given, program, [found](const std::string& path) { return found && path.find("standin") != std::string::npos; });
  return choice.note;
}

const std::vector<std::string> sources = {"Monitor of " + hostile, "Built-in Microphone"};

std::string chosen_source(const std::string& default_monitor, const std::string& wanted) {
  SourceChoice choice;
  std::string error;
  return choose_capture_source(sources, default_monitor, wanted, choice, error) ? choice.shown : error;
}

const NameCase name_cases[] = {
    {"one_track_line", [](const fs::path&) { return describe_tracks({hostile + "0.mp3"}); }},
    {"several_tracks_line",
     [](const fs::path&) {
       return describe_tracks({hostile + "0.mp3", "1.mp3"});
     }},
    {"music_given", [](const fs::path&) { return chosen_note({hostile + "0.mp3"}, "/usr/bin/v", true); }},
    {"standin_found", [](const fs::path&) { return chosen_note({}, "/opt/" + hostile + "/bin/v", true); }},
    // The places looked at are named in the note.
    {"standin_missing", [](const fs::path&) { return chosen_note({}, "/opt/" + hostile + "/bin/v", false); }},
    {"source_by_number", [](const fs::path&) { return chosen_source("", "1"); }},
    {"default_source", [](const fs::path&) { return chosen_source(sources.front(), ""); }},
    {"source_not_found", [](const fs::path&) { return chosen_source("", "USB " + hostile); }},
    {"source_list", [](const fs::path&) { return source_list_text(sources, sources.front()); }, true},
    {"music_file_missing",
     [](const fs::path& folder) {
       MusicStream stream;
       std::string reason;
       EXPECT_FALSE(stream.open((folder / (hostile + "0.mp3")).string(), reason));
       return reason;
     }},
    {"music_file_not_audio",
     [](const fs::path& folder) {
       const fs::path path = folder / (hostile + "1.mp3");
       std::ofstream(path) << "not music";
       MusicStream stream;
       std::string reason;
       EXPECT_FALSE(stream.open(path.string(), reason));
       return reason;
     }},
    {"folder_entry_skipped",
     [](const fs::path& folder) {
       const fs::path album = folder / "album";
       fs::create_directories(album);
       std::ofstream(album / (hostile + "0.mp3")) << "not music";
       MusicList list;
       std::string error;
       EXPECT_TRUE(expand_music_paths({album.string()}, list, error)) << error;
       EXPECT_FALSE(check_music_list(list, error));
       return error;
     }},
};

class VisibleNames : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override { fs::create_directories(folder_); }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_ = fs::path(::testing::TempDir()) / ("vexmorine_visible_names_" + std::to_string(getpid()));
};

TEST_P(VisibleNames, MessageHoldsTheNameEscaped) {
  const std::string message = GetParam().message(folder_);
  EXPECT_NE(message.find("\\x1b]0;PWNED"), std::string::npos) << message;
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' && GetParam().lines_allowed) continue;
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << "byte " << static_cast<int>(byte) << " in: " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VisibleNames, ::testing::ValuesIn(name_cases),
                         [](const ::testing::TestParamInfo<NameCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace vexmorine
