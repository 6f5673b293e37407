// The live show run as a person would run it: in a terminal (a detached tmux
// pane of a given size), with keys sent to it and the screen, title and modes
// of the pane read back. Each test starts its own tmux server, so tests do
// not share state and need no terminal of their own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "composer/ogg_vorbis_encoder.h"

namespace vexmorine {
namespace {

constexpr const char* vexmorine_binary = VEXMORINE_BINARY;
constexpr const char* tmux_program = TMUX_PROGRAM;
constexpr double start_timeout_seconds = 60;  // generous for sanitizer builds
constexpr double exit_timeout_seconds = 30;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string run(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, count);
    pclose(pipe);
  }
  return output;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for a condition, looking every 50 ms, for at most `seconds`.
bool wait_for(const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The code points of UTF-8 text.
std::u32string code_points(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out += code;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A music file with steady tones on the spectrum bins that colour the
// picture (4, 5, 6) and a slow swell, so that the picture is not black.
class LiveShowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vexmorine-live-show-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = new std::filesystem::path(pattern);
    const int rate = 44100;
    const int seconds = 40;
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t);
      double value = 0;
      for (int bin : {4, 5, 6}) value += 0.25 * std::sin(2 * std::numbers::pi * bin * rate / 1024.0 * t);
      samples[i] = static_cast<float>(swell * value);
    }
    std::string reason;
    ASSERT_TRUE(composer::write_ogg_vorbis_file((*directory_ / "music.ogg").string(), rate, 1, samples, reason))
        << reason;
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*directory_, ignored);
    delete directory_;
  }

  void SetUp() override {
    if (std::string_view(tmux_program).empty()) GTEST_SKIP() << "tmux is not installed";
  }

  void TearDown() override {
    if (!socket_.empty()) run(tmux("kill-server") + " 2>/dev/null");
  }

  // Starts the show in a new pane of columns x rows, through a shell script
  // that records the terminal modes before and after, and the exit status.
  void start_show(int columns, int rows, const std::string& arguments) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    run_directory_ = *directory_ / test->name();
    std::filesystem::create_directories(run_directory_);
    const std::string d = run_directory_.string();
    std::ofstream script(run_directory_ / "run.sh");
    script << "export LANG=C.UTF-8\n"
              // Leaks of the audio libraries would change the exit status
              // under LeakSanitizer; the unit tests look for leaks.
              "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
              "printf '\\033]2;before the show\\033\\\\'\n"
              "stty -g > "
           << quoted(d + "/stty-before")
           << "\n"
              "echo 'waiting for the show'\n"
              "sh -c 'echo $$ > \"$0\"; exec \"$@\"' "
           << quoted(d + "/pid") << " " << quoted(vexmorine_binary) << " " << arguments
           << "\n"
              "echo $? > "
           << quoted(d + "/status.part")
           << "\n"
              "stty -g > "
           << quoted(d + "/stty-after")
           << "\n"
              "mv "
           << quoted(d + "/status.part") << " " << quoted(d + "/status")
           << "\n"
              "echo 'the shell is back'\n"
              "exec sleep 600\n";
    script.close();
    // The server's socket lives in the test's directory, removed with it.
    socket_ = (run_directory_ / "tmux.socket").string();
    const std::string command =
        tmux("-f /dev/null new-session -d -s show -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
             quoted("sh " + quoted((run_directory_ / "run.sh").string())));
    // A server that cannot start fails the test now, not after every wait.
    const std::string output = run(command + " 2>&1; echo \"status $?\"");
    ASSERT_NE(output.find("status 0\n"), std::string::npos) << "tmux could not start: " << output;
  }

  std::string tmux(const std::string& arguments) const {
    return std::string(tmux_program) + " -S " + quoted(socket_) + " " + arguments;
  }
  std::string pane(const std::string& format) const {
    std::string value = run(tmux("display-message -p -t show " + quoted(format)));
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::string screen(bool with_colours = false) const {
    return run(tmux(std::string("capture-pane -p -t show") + (with_colours ? " -e" : "")));
  }
  void send_keys(const std::string& keys) const { run(tmux("send-keys -t show " + keys)); }

  // "VexMorine :  FPS=" and four digits.
  bool title_shows_frame_rate() const {
    const std::string title = pane("#{pane_title}");
    const std::string prefix = "VexMorine :  FPS=";
    if (title.size() != prefix.size() + 4 || title.compare(0, prefix.size(), prefix) != 0) return false;
    return title.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
  }
  bool show_ended() const { return std::filesystem::exists(run_directory_ / "status"); }
  int exit_status() const { return std::stoi(read_file(run_directory_ / "status")); }

  // The picture is there: glyphs or more than one colour on the screen.
  bool picture_shown() const {
    const std::string coloured = screen(true);
    std::set<std::string> colour_changes;
    for (std::size_t start = coloured.find("\x1b["); start != std::string::npos;
         start = coloured.find("\x1b[", start + 1)) {
      const std::size_t end = coloured.find_first_not_of("0123456789;", start + 2);
      if (end != std::string::npos && coloured[end] == 'm') colour_changes.insert(coloured.substr(start, end - start));
    }
    const std::string plain = screen();
    return colour_changes.size() >= 3 || plain.find_first_not_of(" \n") != std::string::npos;
  }

  // Every cell shows a character of the show's two glyph ramps, and the
  // screen has the pane's size: no stray bytes of escape sequences.
  void expect_only_picture(int columns, int rows) const {
    const std::u32string allowed = U" ¨·¹²■░▒▓";
    const std::vector<std::string> lines = lines_of(screen());
    EXPECT_EQ(static_cast<int>(lines.size()), rows);
    for (const std::string& line : lines) {
      const std::u32string cells = code_points(line);
      EXPECT_LE(static_cast<int>(cells.size()), columns) << line;
      for (char32_t c : cells) {
        EXPECT_NE(allowed.find(c), std::u32string::npos) << "U+" << std::hex << static_cast<int>(c) << " in " << line;
      }
    }
  }

  // The pane is as the shell left it before the show.
  void expect_terminal_restored() const {
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    EXPECT_EQ(pane("#{cursor_flag}"), "1");
    EXPECT_EQ(pane("#{wrap_flag}"), "1");
    EXPECT_EQ(pane("#{pane_title}"), "before the show");
    EXPECT_EQ(read_file(run_directory_ / "stty-after"), read_file(run_directory_ / "stty-before"));
    EXPECT_TRUE(wait_for([&] { return screen().find("the shell is back") != std::string::npos; }, 5));
    const std::string text = screen();
    EXPECT_NE(text.find("waiting for the show"), std::string::npos) << text;
    EXPECT_EQ(text.find("░"), std::string::npos) << text;
  }

  pid_t show_pid() const { return static_cast<pid_t>(std::stoi(read_file(run_directory_ / "pid"))); }
  std::string music() const { return quoted((*directory_ / "music.ogg").string()); }

  static std::filesystem::path* directory_;
  std::filesystem::path run_directory_;
  std::string socket_;
};

std::filesystem::path* LiveShowTest::directory_ = nullptr;

TEST_F(LiveShowTest, RunsUntilEscAndGivesTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music() + " --colors 16"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); }, start_timeout_seconds)) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); }, 10)) << screen();
  EXPECT_EQ(pane("#{alternate_on}"), "1");
  EXPECT_EQ(pane("#{cursor_flag}"), "0");
  expect_only_picture(80, 50);

  // Arrows, a function key and an Alt combination start with ESC too, but
  // are not Esc.
  send_keys("Up Left F1 M-x a");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(show_ended());
  EXPECT_TRUE(title_shows_frame_rate());

  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }, exit_timeout_seconds));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

TEST_F(LiveShowTest, SigtermRestoresTheTerminal) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music() + " --colors truecolor"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); }, start_timeout_seconds)) << pane("#{pane_title}");
  kill(show_pid(), SIGTERM);
  ASSERT_TRUE(wait_for([&] { return show_ended(); }, exit_timeout_seconds));
  EXPECT_EQ(exit_status(), 128 + SIGTERM);
  expect_terminal_restored();
}

TEST_F(LiveShowTest, SmallPaneShowsTheMiddleOfThePicture) {
  ASSERT_NO_FATAL_FAILURE(start_show(60, 20, "--music " + music()));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); }, start_timeout_seconds)) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); }, 10)) << screen();
  expect_only_picture(60, 20);
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }, exit_timeout_seconds));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_TRUE(wait_for([&] { return screen().find("clipped") != std::string::npos; }, 5)) << screen();
}

TEST_F(LiveShowTest, MissingMusicShowsTheMessageThenTheShow) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + quoted((*directory_ / "no such music.ogg").string())));
  ASSERT_TRUE(wait_for([&] { return screen().find("Impossible d'ouvrir la musique") != std::string::npos; },
                       start_timeout_seconds))
      << screen();
  EXPECT_NE(screen().find("Incorrect fmod.DLL"), std::string::npos);
  EXPECT_NE(screen().find("[ OK ]"), std::string::npos);
  EXPECT_EQ(pane("#{pane_title}"), "Vexmorine by Quillotrax !  fullscreen = Alt + Entrer");
  // The box waits for its key; the show has not started.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(title_shows_frame_rate());

  send_keys("Enter");
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); }, start_timeout_seconds)) << pane("#{pane_title}");
  EXPECT_EQ(screen().find("Impossible"), std::string::npos);
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }, exit_timeout_seconds));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

}  // namespace
}  // namespace vexmorine
