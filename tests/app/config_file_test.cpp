// The settings file read with the command line, as the program reads them:
// what each file gives, what the command line overrides, and each mistake
// with the file and line it names.
#include "app/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/live_options.h"

namespace vexmorine {
namespace {

struct ConfigCase {
  const char* name;
  std::string text;               // the settings file
  std::vector<const char*> args;  // the command line after the program
  std::string message;            // "" when the show starts
  // What the show gets, when it starts.
  std::vector<std::string> music = {};
  std::optional<std::string> listen = std::nullopt;
  int level = default_level_knob;
  int max_fps = default_max_fps;
  int cell_width = 0;
  bool loop = false;
  double start = 0;
  bool fit = false;
  std::vector<std::string> music_named_at = {};  // when given: "cfg:LINE" of each track the file named
};

const ConfigCase config_cases[] = {
    // Names and values.
    {"empty", "", {}, ""},
    {"comments_and_blanks", "# settings\n\n   \t\n  # indented\n", {}, ""},
    {"every_kind",
     "max-fps = 60\nlevel=7\n  cell-width =  2  \nloop\nstart = s:2\nmusic = a.ogg\nmusic = \"b c.ogg\"\n",
     {},
     "",
     {"a.ogg", "b c.ogg"},
     std::nullopt,
     7,
     60,
     2,
     true,
     9.23},
    {"dashes_allowed", "--max-fps = 30\r\n", {}, "", {}, std::nullopt, default_level_knob, 30},
    {"home_in_a_path", "music = ~/Music\n", {}, "", {"/home/someone/Music"}},
    {"switch_yes_no",
     "loop = yes\nloop = no\n",
     {},
     "",
     {},
     std::nullopt,
     default_level_knob,
     default_max_fps,
     0,
     false},
    {"switch_true", "loop = true\n", {}, "", {}, std::nullopt, default_level_knob, default_max_fps, 0, true},
    {"last_value_kept", "level = 2\nlevel = 4\n", {}, "", {}, std::nullopt, 4},
    {"listen_default_source", "listen\n", {}, "", {}, ""},
    {"listen_named_source", "listen = 2\n", {}, "", {}, "2"},
    {"byte_order_mark", "\xEF\xBB\xBFlevel = 5\n", {}, "", {}, std::nullopt, 5},
    // The command line wins.
    {"command_line_wins", "level = 3\nmax-fps = 60\n", {"--level", "9"}, "", {}, std::nullopt, 9, 60},
    {"command_line_music_replaces_the_files", "music = a.ogg\nmusic = b.ogg\n", {"--music", "c.ogg"}, "", {"c.ogg"}},
    {"command_line_listen_replaces_music", "music = a.ogg\n", {"--listen"}, "", {}, ""},
    {"command_line_music_replaces_listen", "listen = 2\n", {"--music", "c.ogg"}, "", {"c.ogg"}},
    {"an_overridden_mistake_is_still_one",
     "level = 11\n",
     {"--level", "3"},
     "cfg:1: --level takes a whole number from 1 to 10, not '11'"},
    // Mistakes name the file and the line.
    {"unknown_name", "# x\nlevle = 3\n", {}, "cfg:2: unknown option '--levle'; did you mean --level?"},
    {"value_out_of_range", "max-fps = 1001\n", {}, "cfg:1: --max-fps takes a whole number from 0 to 1000, not '1001'"},
    {"value_missing", "level\n", {}, "cfg:1: --level needs a value: level = N"},
    {"value_empty", "level =\n", {}, "cfg:1: --level needs a value, not an empty one: level = N"},
    {"switch_with_a_word", "loop = sometimes\n", {}, "cfg:1: --loop is a switch: give it alone, or with yes or no"},
    {"not_a_setting", "help\n", {}, "cfg:1: --help is not a setting; give it on the command line"},
    {"config_in_config", "config = other\n", {}, "cfg:1: --config is not a setting; give it on the command line"},
    {"short_name", "h\n", {}, "cfg:1: unknown option '--h'"},
    {"no_name", "= 3\n", {}, "cfg:1: expected 'name = value' (a long option without its dashes), not '= 3'"},
    {"name_shown_visibly",
     "lev\x1bl = 3\n",
     {},
     "cfg:1: expected 'name = value' (a long option without its dashes), not 'lev\\x1bl = 3'"},
    {"nul_byte", std::string("level = 3\n\0\n", 12), {}, "cfg:2: a NUL byte; is it a text file?"},
    {"both_sources",
     "listen\nmusic = a.ogg\n",
     {},
     "cfg:2: --listen follows a sound source and --music plays files: give one of them"},
    {"fit_and_listen",
     "fit\nlisten\n",
     {},
     "cfg:2: --fit fits the show to music files, not to a sound source listened to"},
    {"fit_with_listen_given", "fit\n", {"--listen"}, "", {}, ""},
    {"listen_with_fit_given",
     "listen\n",
     {"--fit", "--music", "a.ogg"},
     "",
     {"a.ogg"},
     std::nullopt,
     default_level_knob,
     default_max_fps,
     0,
     false,
     0,
     true},
    // Home folders, empty values.
    {"home_alone", "music = ~\n", {}, "", {"/home/someone"}},
    {"other_users_home",
     "music = ~root/x.ogg\n",
     {},
     "cfg:1: '~root/x.ogg': only '~' and '~/' stand for a folder (the home folder); write the whole path"},
    {"music_empty", "music =\n", {}, "cfg:1: --music needs a value, not an empty one: music = PATH..."},
    {"music_quoted_empty", "music = \"\"\n", {}, "cfg:1: --music needs a value, not an empty one: music = PATH..."},
    // Where the music was named.
    {"music_named_at_its_lines",
     "# mine\nmusic = a.ogg\nmusic = b.ogg\n",
     {},
     "",
     {"a.ogg", "b.ogg"},
     std::nullopt,
     default_level_knob,
     default_max_fps,
     0,
     false,
     0,
     false,
     {"cfg:2", "cfg:3"}},
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

struct CaseName {
  std::string operator()(const ::testing::TestParamInfo<ConfigCase>& case_info) const { return case_info.param.name; }
};

class ConfigFile : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFile, ReadsWithTheCommandLine) {
  const ConfigCase& c = GetParam();
  std::vector<const char*> argv{"vexmorine"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const ConfigText config{"cfg", c.text, "/home/someone"};
  const LiveRequest request = parse_live_options(static_cast<int>(argv.size()), argv.data(), &config);
  EXPECT_EQ(request.message, c.message);
  if (!c.message.empty()) {
    EXPECT_EQ(request.action, LiveRequest::Action::usage_error);
    return;
  }
  ASSERT_EQ(request.action, LiveRequest::Action::show);
  const LiveShowOptions& got = request.options;
  EXPECT_EQ(got.music_paths, c.music);
  EXPECT_EQ(got.listen, c.listen);
  EXPECT_EQ(got.level, c.level);
  EXPECT_EQ(got.max_fps, c.max_fps);
  EXPECT_EQ(got.cell_width, c.cell_width);
  EXPECT_EQ(got.loop, c.loop);
  EXPECT_EQ(got.start, c.start);
  EXPECT_EQ(got.fit, c.fit);
  if (!c.music_named_at.empty()) {
    EXPECT_EQ(request.music_named_at, c.music_named_at);
    EXPECT_EQ(got.music_named_in, "cfg");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFile, ::testing::ValuesIn(config_cases), CaseName());

// Which file is read: --config's, else the usual place, else none.
TEST(ConfigFile, PlaceFollowsTheCommandLineAndTheEnvironment) {
  struct Case {
    std::vector<const char*> args;
    const char* xdg_config_home;
    const char* home;
    std::string path;
  };
  const Case cases[] = {
      {{}, "/x/conf", "/home/a", "/x/conf/vexmorine/config"},
      {{}, "", "/home/a", "/home/a/.config/vexmorine/config"},
      // A relative XDG_CONFIG_HOME is not a place.
      {{}, "conf", "/home/a", "/home/a/.config/vexmorine/config"},
      {{}, "", "", ""},
      {{"--config", "my.conf"}, "/x/conf", "/home/a", "my.conf"},
      {{"--no-config"}, "/x/conf", "/home/a", ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"vexmorine"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const LiveRequest request = parse_live_options(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(request.action, LiveRequest::Action::show) << request.message;
    EXPECT_EQ(config_path_for(request, c.xdg_config_home, c.home), c.path);
  }
  const char* both[] = {"vexmorine", "--config", "a", "--no-config"};
  EXPECT_EQ(parse_live_options(4, both).message,
            "--config names the settings file to read and --no-config reads none: give one of them");
}

// The file as the program reads it, before the show: a file that is not
// there is no mistake at the usual place, and one at any other; what is not
// a regular file, or is too large, is refused without being read (a FIFO
// with no writer must not hold the start). Standard output is not a
// terminal here, so a start that gets past the settings ends with status 1
// and says so.
TEST(ConfigFile, IsReadSafelyBeforeTheShow) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("vexmorine_config_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "usual" / "vexmorine");
  fs::create_directories(root / "empty");
  std::ofstream(root / "usual" / "vexmorine" / "config") << "# mine\nlevel = 11\n";
  std::ofstream(root / "a file") << "level = 3\n";
  std::ofstream(root / "large") << std::string(largest_config_bytes + 1, '#');
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  const std::string not_a_terminal = "standard output is not a terminal";
  struct Case {
    std::string xdg_config_home;
    std::string arguments;
    int exit_code;
    std::string message;  // within what the program says
  };
  const Case cases[] = {
      {(root / "empty").string(), "", 1, not_a_terminal},
      {(root / "a file").string(), "", 1, not_a_terminal},
      {(root / "usual").string(), "", 2,
       (root / "usual/vexmorine/config").string() + ":2: --level takes a whole number from 1 to 10, not '11'"},
      {(root / "usual").string(), "--no-config", 1, not_a_terminal},
      {(root / "usual").string(), "--config '" + (root / "a file").string() + "'", 1, not_a_terminal},
      {"", "--config " + (root / "missing").string(), 2, "cannot read the settings file: No such file or directory"},
      {"", "--config " + (root / "fifo").string(), 2, "the settings file is not a regular file"},
      {"", "--config " + root.string(), 2, "the settings file is not a regular file"},
      {"", "--config /dev/zero", 2, "the settings file is not a regular file"},
      {"", "--config " + (root / "large").string(), 2, "the settings file is larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg_config_home + " " + c.arguments);
    // A start held by the file would end by the bound, with status 124.
    const std::string command = "XDG_CONFIG_HOME='" + c.xdg_config_home + "' timeout 60 " + VEXMORINE_BINARY + " " +
                                c.arguments + " 2>&1 >/dev/null";
    FILE* output = ::popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string message;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;) message.append(buffer, got);
    const int status = ::pclose(output);
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace vexmorine
