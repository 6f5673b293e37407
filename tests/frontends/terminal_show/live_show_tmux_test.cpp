// The live show run as a person would run it: in a terminal (a detached tmux
// pane of a given size), with keys sent to it and the screen, title and modes
// of the pane read back. Each test starts its own tmux server, so tests do
// not share state and need no terminal of their own; the tests of a sound
// server start their own PulseAudio server (tests/support/pulse_server.h).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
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
#include <tuple>
#include <utility>
#include <vector>

#include "eventually.h"
#include "pulse_server.h"
#include "terminal_show/live_show.h"

namespace vexmorine {
namespace {

constexpr const char* vexmorine_binary = VEXMORINE_BINARY;
constexpr const char* tmux_program = TMUX_PROGRAM;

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

// Waits for a condition (eventually.h), looking every 50 ms: each look
// runs tmux.
bool wait_for(const std::function<bool()>& condition) {
  return testing::eventually(condition, std::chrono::milliseconds(50));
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

// How the show is started: the environment lines of the script (the
// audio driver), and whether an interactive shell with job control runs
// the script as its foreground job (as a person types a command), so that
// Ctrl-Z stops it and `fg` continues it.
struct Launch {
  std::string environment = "export SDL_AUDIODRIVER=dummy\n";
  bool as_job = false;
  // Whether the show runs under a script that waits for it (its parent,
  // in its process group), as launchers run programs, rather than in the
  // script's place.
  bool under_a_script = false;
};

// The lines of a Launch's environment that point the show at `server`.
std::string server_environment(const testing::PulseServer& server) {
  std::string lines;
  for (const auto& [name, value] : server.client_environment()) lines += "export " + name + "=" + quoted(value) + "\n";
  return lines;
}

// `seconds` of the tones of the suite's music (bins 4, 5 and 6) at 44100 Hz,
// for the sound server to play.
std::vector<float> colour_tones(double seconds) {
  std::vector<float> tune(static_cast<std::size_t>(44100 * seconds));
  for (std::size_t i = 0; i < tune.size(); ++i) {
    const double t = static_cast<double>(i) / 44100;
    for (int bin : {4, 5, 6})
      tune[i] += static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * bin * 44100 / 1024.0 * t));
  }
  return tune;
}

// The tests' runs and files live in one temporary directory. The show
// plays the steady tones (tests/support/test_music.cpp: tones on the
// spectrum bins that colour the picture, 4, 5 and 6, under a slow swell, so
// that the picture is not black), encoded once per build.
class LiveShowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vexmorine-live-show-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = new std::filesystem::path(pattern);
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
  void start_show(int columns, int rows, const std::string& arguments, const Launch& launch = Launch{}) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    run_directory_ = *directory_ / test->name();
    std::filesystem::create_directories(run_directory_);
    const std::string d = run_directory_.string();
    std::ofstream(run_directory_ / "before.sh") << "printf '\\033]2;before the show\\033\\\\'\n"
                                                << "stty -g > " << quoted(d + "/stty-before") << "\n"
                                                << "echo 'waiting for the show'\n";
    // The show's process: its pid recorded, then the program in its place.
    // No sound card needed; no core file from SIGQUIT. Leaks of the audio
    // libraries would change the exit status under LeakSanitizer; the unit
    // tests look for leaks.
    std::ofstream(run_directory_ / (launch.under_a_script ? "program.sh" : "show.sh"))
        << "export LANG=C.UTF-8\n"
        << launch.environment << "ulimit -c 0\n"
        << "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
        << "echo $$ > " << quoted(d + "/pid") << "\n"
        << "exec " << quoted(vexmorine_binary) << " " << arguments << "\n";
    if (launch.under_a_script) {
      std::ofstream(run_directory_ / "show.sh") << "sh " << script("program.sh") << "\nexit $?\n";
    }
    // Given the show's exit status.
    std::ofstream(run_directory_ / "after.sh")
        << "echo \"$1\" > " << quoted(d + "/status.part") << "\n"
        << "stty -g > " << quoted(d + "/stty-after") << "\n"
        << "mv " << quoted(d + "/status.part") << " " << quoted(d + "/status") << "\n"
        << "echo 'the shell is back'\n";
    // Run from the test's own folder: the show looks for its music there.
    std::ofstream(run_directory_ / "run.sh") << "cd " << quoted(d) << "\n"
                                             << "sh " << script("before.sh") << "\n"
                                             << "sh " << script("show.sh") << "\n"
                                             << "sh " << script("after.sh") << " $?\n"
                                             << "exec sleep 600\n";
    // The server's socket lives in the test's directory, removed with it.
    socket_ = (run_directory_ / "tmux.socket").string();
    // No history file, no start-up files: the shell of a new user.
    const std::string shell = "env HISTFILE= PS1='$ ' bash --norc --noprofile -i";
    const std::string command =
        tmux("-f /dev/null new-session -d -s show -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
             quoted(launch.as_job ? shell : "sh " + script("run.sh")));
    // A server that cannot start fails the test now, not after every wait.
    const std::string output = run(command + " 2>&1; echo \"status $?\"");
    ASSERT_NE(output.find("status 0\n"), std::string::npos) << "tmux could not start: " << output;
    if (launch.as_job) {
      // The show is the job, alone: stopped, the shell takes the terminal
      // only once the show has given it back. The line ends there, as the
      // shell would go on with the rest of it as soon as the job stops.
      ASSERT_TRUE(wait_for([&] { return screen().find('$') != std::string::npos; })) << screen();
      type_line("sh " + script("before.sh") + "; sh " + script("show.sh"));
    }
  }

  // As the job's shell: continue the stopped show in the foreground, and
  // record how it ends.
  void continue_in_foreground() const { type_line("fg; sh " + script("after.sh") + " $?"); }

  std::string script(const std::string& name) const { return quoted((run_directory_ / name).string()); }
  void type_line(const std::string& line) const {
    send_keys("-l " + quoted(line));
    send_keys("Enter");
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
  // The notice of a terminal too small for the picture.
  bool size_notice_shown(int columns, int rows) const {
    const std::string text = screen();
    return text.find("The show needs a terminal of 80 x 50") != std::string::npos &&
           text.find("This one is " + std::to_string(columns) + " x " + std::to_string(rows) + ".") !=
               std::string::npos &&
           text.find("Enter: start anyway \xC2\xB7 Esc: quit") != std::string::npos;
  }

  // The first and last column (from 0) where a cell shows a glyph or has a
  // background colour other than the terminal's default and the console's
  // black (the margin's colour), over all rows; {-1, -2} when none.
  std::pair<int, int> coloured_columns() const {
    int first = -1, last = -2;
    // -N keeps trailing blanks, which may have a colour of their own.
    for (const std::string& line : lines_of(run(tmux("capture-pane -p -e -N -t show")))) {
      bool coloured = false;
      int column = 0;
      for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
          const std::size_t end = line.find_first_not_of("0123456789;", i + 2);
          if (end == std::string::npos) break;
          if (line[end] == 'm') coloured = background_after(coloured, line.substr(i + 2, end - i - 2));
          i = end + 1;
          continue;
        }
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
          if (coloured || line[i] != ' ') {
            if (first < 0 || column < first) first = column;
            last = std::max(last, column);
          }
          ++column;
        }
        ++i;
      }
    }
    return {first, last};
  }

  // The background of every cell of the pane, row by row: "" for the
  // terminal's default, else the SGR parameters that set it ("40",
  // "48;2;0;0;0", ...).
  std::vector<std::vector<std::string>> cell_backgrounds() const {
    std::vector<std::vector<std::string>> rows;
    // The colours go on from one line to the next, as tmux writes them.
    std::string background;
    for (const std::string& line : lines_of(run(tmux("capture-pane -p -e -N -t show")))) {
      std::vector<std::string>& cells = rows.emplace_back();
      for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
          const std::size_t end = line.find_first_not_of("0123456789;", i + 2);
          if (end == std::string::npos) break;
          if (line[end] == 'm') background = background_of(background, line.substr(i + 2, end - i - 2));
          i = end + 1;
          continue;
        }
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) cells.push_back(background);
        ++i;
      }
    }
    return rows;
  }

  // The background after the SGR with these parameters.
  static std::string background_of(std::string background, const std::string& parameters) {
    std::vector<std::string> numbers;
    std::stringstream in(parameters);
    for (std::string part; std::getline(in, part, ';');) numbers.push_back(part.empty() ? "0" : part);
    if (numbers.empty()) numbers.push_back("0");
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const int n = std::stoi(numbers[k]);
      if (n == 0 || n == 49) background.clear();
      if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) background = numbers[k];
      if (n == 38 || n == 48) {
        const std::size_t count = k + 1 < numbers.size() && numbers[k + 1] == "5" ? 2 : 4;
        if (n == 48) {
          background = "48";
          for (std::size_t j = k + 1; j <= k + count && j < numbers.size(); ++j) background += ";" + numbers[j];
        }
        k += count;
      }
    }
    return background;
  }

  // In a pane of 52 rows the picture takes rows 1 to 50: the last row is
  // the one under it.
  std::string note_row() const {
    const std::vector<std::string> lines = lines_of(screen());
    return lines.size() > 51 ? lines[51] : std::string();
  }
  bool note_shows(const std::string& text) const { return note_row().find(text) != std::string::npos; }

  // Whether the background is set after the SGR with these parameters.
  static bool background_after(bool coloured, const std::string& parameters) {
    std::vector<int> numbers;
    std::stringstream in(parameters);
    for (std::string part; std::getline(in, part, ';');) numbers.push_back(part.empty() ? 0 : std::stoi(part));
    if (numbers.empty()) numbers.push_back(0);
    for (std::size_t k = 0; k < numbers.size(); ++k) {
      const int n = numbers[k];
      if (n == 0 || n == 49 || n == 40) coloured = false;
      if ((n >= 41 && n <= 47) || (n >= 100 && n <= 107)) coloured = true;
      if (n == 48)
        coloured = !(k + 4 < numbers.size() && numbers[k + 1] == 2 && numbers[k + 2] == 0 && numbers[k + 3] == 0 &&
                     numbers[k + 4] == 0);
      if (n == 38 || n == 48) k += k + 1 < numbers.size() && numbers[k + 1] == 5 ? 2 : 4;
    }
    return coloured;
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
    EXPECT_TRUE(wait_for([&] { return screen().find("the shell is back") != std::string::npos; }));
    const std::string text = screen();
    EXPECT_NE(text.find("waiting for the show"), std::string::npos) << text;
    EXPECT_EQ(text.find("░"), std::string::npos) << text;
  }

  pid_t show_pid() const { return static_cast<pid_t>(std::stoi(read_file(run_directory_ / "pid"))); }
  // The process state letter from /proc (T when stopped), or '?' once gone.
  char show_state() const {
    const std::string stat = read_file("/proc/" + std::to_string(show_pid()) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
  }
  // Whether the show holds a socket: the connection to a sound server (the
  // only sockets it opens), as soon as it has connected.
  bool show_has_socket() const {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(show_pid()) + "/fd", error)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(entry.path(), unreadable).string().starts_with("socket:")) return true;
    }
    return false;
  }
  // The terminal is the shell's while the show is stopped.
  void expect_terminal_given_back() const {
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    EXPECT_EQ(pane("#{cursor_flag}"), "1");
    EXPECT_EQ(pane("#{wrap_flag}"), "1");
    EXPECT_EQ(pane("#{pane_title}"), "before the show");
    const std::string text = screen();
    EXPECT_NE(text.find("waiting for the show"), std::string::npos) << text;
    EXPECT_EQ(text.find("░"), std::string::npos) << text;
  }
  // The picture changes between two looks a quarter of a second apart.
  bool picture_moves() const {
    const std::string before = screen(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return screen(true) != before;
  }
  std::string music() const { return quoted(VEXMORINE_TEST_MUSIC_DIR "/steady_tones.ogg"); }

  static std::filesystem::path* directory_;
  std::filesystem::path run_directory_;
  std::string socket_;
};

std::filesystem::path* LiveShowTest::directory_ = nullptr;

TEST_F(LiveShowTest, RunsUntilEscAndGivesTheTerminalBack) {
  // The picture with a row above and below it (for the note of the keys).
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();
  EXPECT_EQ(pane("#{alternate_on}"), "1");
  EXPECT_EQ(pane("#{cursor_flag}"), "0");
  // The track's name goes after about 2 s.
  EXPECT_TRUE(wait_for([&] { return note_row().find_first_not_of(' ') == std::string::npos; })) << note_row();
  expect_only_picture(80, 52);

  // Arrows, a function key and an Alt combination start with ESC too, but
  // are not Esc: the show reads them all and then the Down after them (the
  // note says so), still running. Four keys at most that steer (Up, Left,
  // Alt-Left at most as Left, Down), so that none is dropped in a frame.
  send_keys("Up Left F1 M-x M-Left a Down");
  ASSERT_TRUE(wait_for([&] { return note_shows("level 9 of 10"); })) << note_row();
  EXPECT_FALSE(show_ended());
  EXPECT_TRUE(title_shows_frame_rate());

  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// The margin around the picture is the console's black, at the start and
// after a resize; the picture keeps its place in the centre.
TEST_F(LiveShowTest, TheMarginIsBlackAtTheStartAndAfterAResize) {
  ASSERT_NO_FATAL_FAILURE(start_show(100, 56, "--music " + music() + " --colors 16 --cell-width 1"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();
  for (const auto& [columns, rows] : {std::pair{100, 56}, std::pair{120, 60}}) {
    if (columns != 100)
      run(tmux("resize-window -t show -x " + std::to_string(columns) + " -y " + std::to_string(rows)));
    const int left = (columns - 80) / 2, top = (rows - 50) / 2;
    std::vector<std::vector<std::string>> backgrounds;
    const auto margin_is_black = [&] {
      backgrounds = cell_backgrounds();
      if (static_cast<int>(backgrounds.size()) != rows) return false;
      for (int y = 0; y < rows; ++y) {
        if (static_cast<int>(backgrounds[static_cast<std::size_t>(y)].size()) != columns) return false;
        for (int x = 0; x < columns; ++x) {
          const bool in_picture = x >= left && x < left + 80 && y >= top && y < top + 50;
          if (!in_picture && backgrounds[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != "40")
            return false;
        }
      }
      return true;
    };
    EXPECT_TRUE(wait_for(margin_is_black)) << columns << " x " << rows << "\n" << screen(true);
  }
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// Space holds the picture and resumes it; a line under the picture says so.
TEST_F(LiveShowTest, SpacePausesAndResumes) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_moves(); }));
  send_keys("Space");
  ASSERT_TRUE(wait_for([&] { return note_shows("paused"); })) << note_row();
  // Held: the beat settles within a few frames, then nothing moves.
  EXPECT_TRUE(wait_for([&] { return !picture_moves(); }));
  EXPECT_FALSE(show_ended());
  send_keys("Space");
  ASSERT_TRUE(wait_for([&] { return note_shows("playing"); })) << note_row();
  EXPECT_TRUE(wait_for([&] { return picture_moves(); }));
  // The line goes after about 2 s; the picture and the title stay the show's.
  EXPECT_TRUE(wait_for([&] { return note_row().find_first_not_of(' ') == std::string::npos; })) << note_row();
  EXPECT_TRUE(title_shows_frame_rate());
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// Right and Left jump between segments, from where --start put the show;
// the line under the picture names the segment and its start.
struct JumpKeys {
  const char* name;
  const char* start;
  const char* keys;
  const char* note;
};

class LiveShowJumpTest : public LiveShowTest, public ::testing::WithParamInterface<JumpKeys> {};

TEST_P(LiveShowJumpTest, NamesTheSegmentJumpedTo) {
  const JumpKeys& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16 --start " + c.start));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  send_keys(c.keys);
  EXPECT_TRUE(wait_for([&] { return note_shows(c.note); })) << note_row();
  EXPECT_TRUE(wait_for([&] { return picture_moves(); }));
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// The keys of a music player: each step sends keys and waits for the line
// under the picture to show a text ("" keys: no key; "" text: the line
// emptied, the note before it gone).
struct KeyStep {
  const char* keys;
  const char* note;
};

struct PlayerKeys {
  const char* name;
  std::vector<KeyStep> steps;
};

class LiveShowPlayerKeysTest : public LiveShowTest, public ::testing::WithParamInterface<PlayerKeys> {};

// A list of two tracks, the steady tones (40 s) then the beating chord
// (12 s), both tagged "vexmorine composer - Stand-in soundtrack".
TEST_P(LiveShowPlayerKeysTest, AnswerOnTheLineUnderThePicture) {
  const std::string list = music() + " " + quoted(VEXMORINE_TEST_MUSIC_DIR "/beating_chord.ogg");
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + list + " --colors 16 --level 5"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  for (const KeyStep& step : GetParam().steps) {
    if (*step.keys != '\0') send_keys(step.keys);
    if (*step.note == '\0') {
      EXPECT_TRUE(wait_for([&] { return note_row().find_first_not_of(' ') == std::string::npos; })) << note_row();
    } else {
      EXPECT_TRUE(wait_for([&] { return note_shows(step.note); })) << step.keys << ": " << note_row();
    }
  }
  EXPECT_FALSE(show_ended());
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LiveShowPlayerKeysTest,
    ::testing::Values(PlayerKeys{"tracks",
                                 {{"", "track 1 of 2: vexmorine composer - Stand-in soundtrack"},
                                  {"", ""},
                                  // In the first track, the previous one is its own start.
                                  {"p", "track 1 of 2: vexmorine composer"},
                                  {"n", "track 2 of 2: vexmorine composer"},
                                  // After the last, the first again.
                                  {"n", "track 1 of 2: vexmorine composer"}}},
                      PlayerKeys{"volume",
                                 {{"9", "volume 95%"},
                                  {"9", "volume 90%"},
                                  {"0", "volume 95%"},
                                  {"m", "muted (volume 95%)"},
                                  {"m", "volume 95%"},
                                  {"m", "muted (volume 95%)"},
                                  // A volume key unmutes.
                                  {"0", "volume 100%"}}},
                      PlayerKeys{"information",
                                 {{"", ""}, {"i", "  segment 1 of 17  level 5  vexmorine composer - Stand-in"}}},
                      PlayerKeys{"help",
                                 {{"?", "Space pause  Left/Right segment  Up/Down level  q quit"},
                                  {"", "n/p track  9/0 volume  m mute  i info  ?/h these keys"},
                                  {"h", "Space pause"}}}),
    [](const ::testing::TestParamInfo<PlayerKeys>& param_info) { return std::string(param_info.param.name); });

INSTANTIATE_TEST_SUITE_P(Keys, LiveShowJumpTest,
                         ::testing::Values(JumpKeys{"right_from_the_start", "0", "Right", "segment 2 of 17, 9.2 s"},
                                           JumpKeys{"right_twice", "0", "Right Right", "segment 3 of 17, 21.2 s"},
                                           JumpKeys{"left_from_segment_9", "s:9", "Left", "segment 8 of 17, 153.2 s"},
                                           JumpKeys{"left_in_the_first", "3.5", "Left", "segment 1 of 17, 0.0 s"},
                                           JumpKeys{"right_in_the_last", "s:17", "Right", "17 of 17 is the last"},
                                           JumpKeys{"up_at_the_top", "0", "Up", "level 10 of 10"},
                                           JumpKeys{"down_twice", "0", "Down Down", "level 8 of 10"}),
                         [](const ::testing::TestParamInfo<JumpKeys>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The line before the show says, once, that the show has flashing light and
// that --calm avoids it; the calm show, and the setting no-flash-note, leave
// it out.
struct FlashNoteCase {
  const char* name;
  const char* arguments;
  const char* settings;  // the settings file's text
  bool said;
};

class LiveShowFlashNoteTest : public LiveShowTest, public ::testing::WithParamInterface<FlashNoteCase> {};

TEST_P(LiveShowFlashNoteTest, TheLineBeforeTheShowSaysOnceThatItFlashes) {
  const FlashNoteCase& note = GetParam();
  const std::filesystem::path settings = *directory_ / (std::string("settings_") + note.name);
  std::ofstream(settings) << note.settings;
  // Wide enough for the line not to wrap.
  ASSERT_NO_FATAL_FAILURE(start_show(
      200, 52, "--music " + music() + " --colors 16 --config " + quoted(settings.string()) + " " + note.arguments));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  const std::string text = screen();
  const std::string said = "The show has flashing light: --calm avoids it.";
  const std::size_t first = text.find(said);
  EXPECT_EQ(first != std::string::npos, note.said) << text;
  if (first != std::string::npos) {
    EXPECT_EQ(text.find(said, first + 1), std::string::npos) << text;
  }
  EXPECT_NE(text.find("Music: "), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Notes, LiveShowFlashNoteTest,
                         ::testing::Values(FlashNoteCase{"designed_show", "", "", true},
                                           FlashNoteCase{"calm_show", "--calm", "", false},
                                           FlashNoteCase{"calm_setting", "", "calm = true\n", false},
                                           FlashNoteCase{"note_setting_off", "", "no-flash-note\n", false}),
                         [](const ::testing::TestParamInfo<FlashNoteCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Fitted to its music (the 18 s beating chord), Right moves to the next cut
// and the line names it; the show ends by itself with the track.
TEST_F(LiveShowTest, FittedTheKeysMoveBetweenCutsAndTheShowEndsWithTheTrack) {
  const std::string chord = quoted(VEXMORINE_TEST_MUSIC_DIR "/fitted_chord.ogg");
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + chord + " --colors 16 --fit"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  send_keys("Right");
  EXPECT_TRUE(wait_for([&] { return note_shows("cut: track 1, segment "); })) << note_row();
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// q ends the show as Esc does.
TEST_F(LiveShowTest, QEndsTheShowLikeEsc) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music() + " --colors 16"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();
  send_keys("q");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// Any signal whose default action ends the process: the terminal comes
// back, and the process ends by the signal.
class LiveShowSignalTest : public LiveShowTest, public ::testing::WithParamInterface<int> {};

TEST_P(LiveShowSignalTest, RestoresTheTerminalAndEndsByTheSignal) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music() + " --colors truecolor"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  kill(show_pid(), GetParam());
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 128 + GetParam());
  expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveShowSignalTest, ::testing::Values(SIGTERM, SIGQUIT, SIGUSR1, SIGALRM),
                         [](const auto& case_info) { return std::string(sigabbrev_np(case_info.param)); });

TEST_F(LiveShowTest, EnterStartsAClippedShowInASmallPane) {
  ASSERT_NO_FATAL_FAILURE(start_show(60, 20, "--music " + music()));
  ASSERT_TRUE(wait_for([&] { return size_notice_shown(60, 20); })) << screen();
  send_keys("Enter");
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();
  expect_only_picture(60, 20);
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_TRUE(wait_for([&] { return screen().find("clipped") != std::string::npos; })) << screen();
}

TEST_F(LiveShowTest, TheShowStartsByItselfOnceTheTerminalFits) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 24, "--music " + music()));
  ASSERT_TRUE(wait_for([&] { return size_notice_shown(80, 24); })) << screen();
  EXPECT_NE(screen().find("At 160 x 50 it shows in its true proportions."), std::string::npos) << screen();
  // Neither the clock nor the frames start while the terminal is too small:
  // the notice follows a resize that still leaves it too small, and the
  // title stays.
  run(tmux("resize-window -t show -x 80 -y 30"));
  ASSERT_TRUE(wait_for([&] { return size_notice_shown(80, 30); })) << screen();
  EXPECT_EQ(pane("#{pane_title}"), "Vexmorine by Quillotrax !  fullscreen = Alt + Entrer");

  run(tmux("resize-window -t show -x 80 -y 50"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();
  expect_only_picture(80, 50);
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
  EXPECT_EQ(screen().find("clipped"), std::string::npos) << screen();
}

TEST_F(LiveShowTest, EscQuitsFromTheSizeNotice) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 24, "--music " + music()));
  ASSERT_TRUE(wait_for([&] { return size_notice_shown(80, 24); })) << screen();
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// Automatic cell width: two columns per cell where 160 x 50 fits, one
// otherwise; the picture is centred either way.
class LiveShowCellWidthTest : public LiveShowTest, public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

TEST_P(LiveShowCellWidthTest, ThePictureSpansItsColumns) {
  const auto [columns, rows, span] = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_show(columns, rows, "--music " + music() + " --colors 16"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  // The picture's cells take glyphs and colours other than black as it
  // moves; the margins stay black blanks. Over the looks, the columns that
  // show something reach the picture's edges (at cell width 2 the last
  // column is the second half of a cell, blank after a mark on black).
  const int left = (columns - span) / 2;
  std::pair<int, int> columns_shown{columns, -1};
  ASSERT_TRUE(wait_for([&] {
    const auto [first, last] = coloured_columns();
    if (first >= 0) columns_shown = {std::min(columns_shown.first, first), std::max(columns_shown.second, last)};
    return columns_shown.first <= left && columns_shown.second >= left + span - 2;
  })) << columns_shown.first
      << ".." << columns_shown.second;
  EXPECT_EQ(columns_shown.first, left);
  EXPECT_LE(columns_shown.second, left + span - 1);
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Panes, LiveShowCellWidthTest,
                         ::testing::Values(std::tuple{170, 55, 160}, std::tuple{100, 55, 80}),
                         [](const auto& case_info) {
                           return std::to_string(std::get<0>(case_info.param)) + "x" +
                                  std::to_string(std::get<1>(case_info.param));
                         });

// The frame cap: the default one, and one given.
struct FrameCapCase {
  const char* name;
  const char* options;
  int rate;  // frames a second
};

class LiveShowFrameCapTest : public LiveShowTest, public ::testing::WithParamInterface<FrameCapCase> {};

TEST_P(LiveShowFrameCapTest, TheTitleReadsThePacedFrameRate) {
  const FrameCapCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music() + " " + c.options));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  // Within 10% of the cap once the rate has settled (a loaded machine may
  // make a few intervals slow, so the test waits for a good reading, then
  // two more, each at least one interval of the meter, 250 ms, after the
  // last).
  const auto rate_in_range = [&] {
    const std::string title = pane("#{pane_title}");
    if (!title_shows_frame_rate()) return false;
    const int rate = std::stoi(title.substr(title.size() - 4));
    return rate * 10 >= c.rate * 9 && rate * 10 <= c.rate * 11;
  };
  for (int reading = 0; reading < 3; ++reading) {
    EXPECT_TRUE(wait_for(rate_in_range)) << pane("#{pane_title}");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Caps, LiveShowFrameCapTest,
                         ::testing::Values(FrameCapCase{"by_default", "", default_max_fps},
                                           FrameCapCase{"given", "--max-fps 50", 50}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Music the user named that cannot play is said on one line before the
// terminal is touched, and the show does not start.
TEST_F(LiveShowTest, NamedMusicThatCannotPlayIsAnErrorBeforeTheShow) {
  // Wide enough for the line not to wrap.
  ASSERT_NO_FATAL_FAILURE(start_show(200, 50, "--music " + quoted((*directory_ / "no such music.ogg").string())));
  ASSERT_TRUE(wait_for([&] { return show_ended(); })) << screen();
  EXPECT_EQ(exit_status(), 1);
  EXPECT_NE(screen().find("no such music.ogg': No such file or directory"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("Music:"), std::string::npos) << screen();
  expect_terminal_restored();
}

// The show's own music, there but unplayable, keeps the message box and the
// silent show.
TEST_F(LiveShowTest, UnplayableShowMusicShowsTheMessageThenTheShow) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::create_directories(*directory_ / test->name());
  std::ofstream(*directory_ / test->name() / "Vertige_des_pixels.ogg") << "not music";
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, ""));
  ASSERT_TRUE(wait_for([&] { return screen().find("Impossible d'ouvrir la musique") != std::string::npos; }))
      << screen();
  EXPECT_NE(screen().find("Incorrect fmod.DLL"), std::string::npos);
  EXPECT_NE(screen().find("[ OK ]"), std::string::npos);
  EXPECT_EQ(pane("#{pane_title}"), "Vexmorine by Quillotrax !  fullscreen = Alt + Entrer");
  // The box waits for its key: another key, then a resize (after which the
  // box is drawn again for the new width), leave it there, and the show does
  // not start.
  const std::string box = screen();
  send_keys("a");
  run(tmux("resize-window -t show -x 100 -y 50"));
  ASSERT_TRUE(wait_for([&] {
    const std::string text = screen();
    return text != box && text.find("[ OK ]") != std::string::npos;
  })) << screen();
  EXPECT_FALSE(title_shows_frame_rate());

  send_keys("Enter");
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  EXPECT_EQ(screen().find("Impossible"), std::string::npos);
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// Ctrl-Z gives the terminal to the shell; `fg` gives it back to the show,
// which redraws the whole picture and moves on. Under a script, the shell
// takes the terminal as soon as the script stops, before the show has given
// it back: it does so all the same, and takes it again once it is the
// foreground job (three times over, as a stop half-way came at random).
struct StopCase {
  const char* name;
  bool under_a_script;
  int stops;
};

void PrintTo(const StopCase& stop_case, std::ostream* out) { *out << stop_case.name; }

class LiveShowStopTest : public LiveShowTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LiveShowStopTest, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
  Launch launch;
  launch.as_job = true;
  launch.under_a_script = GetParam().under_a_script;
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music() + " --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();

  for (int stop = 1; stop <= GetParam().stops; ++stop) {
    SCOPED_TRACE("stop " + std::to_string(stop));
    send_keys("C-z");
    ASSERT_TRUE(wait_for([&] { return show_state() == 'T'; })) << show_state();
    ASSERT_TRUE(wait_for([&] { return pane("#{alternate_on}") == "0"; })) << screen();
    // The shell is back and owns the terminal. Run directly, the show has
    // given the screen back before the shell says "Stopped"; under a script,
    // the shell may say it on the show's screen, before the show gives the
    // screen back (and the line goes with that screen).
    if (!GetParam().under_a_script) {
      ASSERT_TRUE(wait_for([&] { return screen().find("Stopped") != std::string::npos; })) << screen();
    }
    ASSERT_TRUE(wait_for([&] { return pane("#{pane_current_command}") == "bash"; })) << screen();
    expect_terminal_given_back();

    // The last time, the shell records how the show ends.
    if (stop == GetParam().stops) {
      continue_in_foreground();
    } else {
      type_line("fg");
    }
    ASSERT_TRUE(wait_for([&] { return pane("#{alternate_on}") == "1" && picture_shown(); })) << screen();
    EXPECT_EQ(pane("#{cursor_flag}"), "0");
    EXPECT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
    EXPECT_TRUE(wait_for([&] { return picture_moves(); }));
  }
  expect_only_picture(80, 50);

  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Launches, LiveShowStopTest,
                         ::testing::Values(StopCase{"directly", false, 1}, StopCase{"under_a_script", true, 3}),
                         [](const ::testing::TestParamInfo<StopCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A stopped process takes no signal but SIGKILL and SIGCONT: TERM waits
// for the next SIGCONT (which a shell's kill of a stopped job sends with
// it, as fg does). The show then ends by TERM without taking the terminal
// again.
TEST_F(LiveShowTest, TermWhileStoppedEndsTheShowOnceContinued) {
  Launch launch;
  launch.as_job = true;
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music(), launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  kill(show_pid(), SIGTSTP);
  ASSERT_TRUE(wait_for([&] { return show_state() == 'T'; })) << show_state();
  ASSERT_TRUE(wait_for([&] { return screen().find("Stopped") != std::string::npos; })) << screen();
  expect_terminal_given_back();
  kill(show_pid(), SIGTERM);
  continue_in_foreground();
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 128 + SIGTERM);
  expect_terminal_restored();
}

// The music's start waits on a sound server that does not answer (frozen
// with SIGSTOP): TERM during that wait ends the program at once, with the
// terminal restored.
TEST_F(LiveShowTest, TermDuringAStartThatWaitsEndsTheShow) {
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  Launch launch;
  launch.environment = server_environment(server);
  ASSERT_TRUE(server.freeze());
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music(), launch));
  // The show has taken the terminal and connected to the server, which does
  // not answer: the start waits (for audio_open_deadline, 3 s, at most).
  ASSERT_TRUE(wait_for([&] { return pane("#{alternate_on}") == "1" && show_has_socket(); }));
  EXPECT_EQ(pane("#{pane_title}"), "Vexmorine by Quillotrax !  fullscreen = Alt + Entrer");
  kill(show_pid(), SIGTERM);
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 128 + SIGTERM);
  expect_terminal_restored();
}

// A FIFO named as the music is refused before the terminal is taken: the
// decoder reads regular files only.
TEST_F(LiveShowTest, AFifoAsMusicIsRefusedBeforeTheShow) {
  const std::filesystem::path fifo = *directory_ / "never-written.ogg";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + quoted(fifo.string())));
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 1);
  EXPECT_NE(screen().find("never-written.ogg' is not a regular"), std::string::npos) << screen();
  expect_terminal_restored();
}

// A sound server frozen (SIGSTOP) before the start or while the music
// plays: the show runs, Esc ends it, and a note after the show says what
// the device did.
class LiveShowFrozenServerTest : public LiveShowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LiveShowFrozenServerTest, TheShowNeverWaitsForIt) {
  const bool frozen_at_start = GetParam();
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  Launch launch;
  launch.environment = server_environment(server);
  if (frozen_at_start) {
    ASSERT_TRUE(server.freeze());
  }
  ASSERT_NO_FATAL_FAILURE(start_show(80, 50, "--music " + music(), launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  if (!frozen_at_start) {
    // The music plays (the picture follows it), then the server freezes.
    ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();
    ASSERT_TRUE(server.freeze());
  }
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
  const std::string note = frozen_at_start ? "did not answer" : "did not close";
  EXPECT_NE(screen().find(note), std::string::npos) << screen();
}

INSTANTIATE_TEST_SUITE_P(Server, LiveShowFrozenServerTest, ::testing::Bool(), [](const auto& case_info) {
  return std::string(case_info.param ? "frozen_before_the_start" : "frozen_while_playing");
});

// How the sound server fails while it is listened to, and what the show
// then says.
struct ListenFailure {
  const char* name;
  bool hangs;  // stopped (SIGSTOP) rather than ended
  const char* said;
};

class LiveShowListenTest : public LiveShowTest, public ::testing::WithParamInterface<ListenFailure> {};

// The show follows a tune played into the sound server's default output,
// is black before it, and ends when the server goes away or hangs: the
// picture fades out, the terminal comes back, a note says why, exit status 1.
TEST_P(LiveShowListenTest, FollowsTheOutputAndEndsWhenTheServerFails) {
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  Launch launch;
  launch.environment = server_environment(server);
  ASSERT_NO_FATAL_FAILURE(start_show(200, 50, "--listen --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  EXPECT_FALSE(picture_shown()) << screen();
  // The tones of the suite's music, playing still when the server stops
  // however long the wait for the picture takes.
  const std::vector<float> tune = colour_tones(60);
  ASSERT_TRUE(server.play(tune)) << server.failure();
  ASSERT_TRUE(wait_for([&] { return picture_shown(); })) << screen();
  if (GetParam().hangs) {
    ASSERT_TRUE(server.freeze());
  } else {
    server.stop();
  }
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 1);
  expect_terminal_restored();
  EXPECT_NE(screen().find(GetParam().said), std::string::npos) << screen();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, LiveShowListenTest,
    ::testing::Values(ListenFailure{"Ends", false, "the sound source \"Monitor of Null Output\" went away"},
                      ListenFailure{
                          "Hangs", true,
                          "the sound server stopped answering while listening to \"Monitor of Null Output\""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Listening rests on silence: the frame rate in the title (the show's own
// count of its frames) falls to 4 or fewer a second once nothing has been
// heard for 2 s, and goes back up, to about the 60 a second of listening,
// as soon as a sound plays.
TEST_F(LiveShowTest, ListenRestsOnSilenceAndWakesWithTheSound) {
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  Launch launch;
  launch.environment = server_environment(server);
  ASSERT_NO_FATAL_FAILURE(start_show(200, 50, "--listen --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  const auto frame_rate = [&] { return title_shows_frame_rate() ? std::stoi(pane("#{pane_title}").substr(17)) : -1; };
  ASSERT_TRUE(wait_for([&] { return frame_rate() >= 0 && frame_rate() <= 4; })) << pane("#{pane_title}");
  const std::vector<float> tune = colour_tones(60);
  ASSERT_TRUE(server.play(tune)) << server.failure();
  int rate = -1;
  EXPECT_TRUE(wait_for([&] { return (rate = frame_rate()) > 4; })) << pane("#{pane_title}");
  // Counted over a quarter of a second, the pace of 60 may read a little
  // more, as frames that came late catch up; far from an unpaced show's.
  EXPECT_LE(rate, 80);
  server.stop_playing();
  EXPECT_TRUE(wait_for([&] { return frame_rate() >= 0 && frame_rate() <= 4; })) << pane("#{pane_title}");
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// Music longer than the show plays to its end: the show starts again, and
// ends with the music; shorter music ends with the show. Both start 5 s
// before the show's end.
TEST_F(LiveShowTest, MusicLongerThanTheShowPlaysToItsEnd) {
  // Twelve times the 40 s of the tones: 480 s, 9 s more than the show.
  std::string list;
  for (int i = 0; i < 12; ++i) list.append(" ").append(music());
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music" + list + " --colors 16 --start 466"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  // i shows the segment: the show's first again once the run has ended.
  EXPECT_TRUE(wait_for([&] {
    send_keys("i");
    return note_shows("  segment 1 of 17  ");
  })) << note_row();
  EXPECT_FALSE(show_ended());
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

TEST_F(LiveShowTest, MusicShorterThanTheShowEndsWithIt) {
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16 --start 466"));
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// On a terminal of 160 columns the line of i takes the row under the
// picture: the show time, the segment, the level, then the artist and the
// title in full, where 63 characters used to cut the title off.
TEST_F(LiveShowTest, InfoLineOnAWideTerminalShowsTheTitleInFull) {
  ASSERT_NO_FATAL_FAILURE(start_show(160, 52, "--music " + music() + " --colors 16"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  EXPECT_TRUE(wait_for([&] {
    send_keys("i");
    return note_shows("  level 10  vexmorine composer - Stand-in soundtrack");
  })) << note_row();
  send_keys("q");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// Ten volume keys that arrive at once each act: ten steps down. The first
// i names the track, even right after --start; paused, the title says so
// in place of the frame rate, and gives it again once the show goes on.
TEST_F(LiveShowTest, EachKeyActsOnceAndTheTitleSaysPaused) {
  const std::string list = music() + " " + quoted(VEXMORINE_TEST_MUSIC_DIR "/beating_chord.ogg");
  ASSERT_NO_FATAL_FAILURE(start_show(160, 52, "--music " + list + " --colors 16 --start 7:40"));
  // Pressed as soon as the show has taken the terminal, maybe before the
  // music's first buffer: the line names the track then or as it starts.
  ASSERT_TRUE(wait_for([&] { return pane("#{alternate_on}") == "1"; }));
  send_keys("i");
  EXPECT_TRUE(wait_for([&] { return note_shows("7:4") && note_shows("vexmorine composer - "); })) << note_row();
  send_keys("9 9 9 9 9 9 9 9 9 9");
  EXPECT_TRUE(wait_for([&] { return note_shows("volume 50%"); })) << note_row();
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  send_keys("Space");
  EXPECT_TRUE(wait_for([&] { return pane("#{pane_title}") == "VexMorine :  paused"; })) << pane("#{pane_title}");
  send_keys("Space");
  EXPECT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  send_keys("q");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// A flood of track keys on a list of 20000 tracks, shuffled: 1000 n and p
// presses in bursts of 100 cost the picture nothing. The frames are
// counted by the show's own meter in the title (four readings a second):
// none under 20 a second from the first burst until a second after the
// last, and the show still ends on q.
TEST_F(LiveShowTest, AFloodOfTrackKeysOnALargeListKeepsThePicture) {
  ASSERT_NO_FATAL_FAILURE(start_show(160, 52, std::string("--music ") + quoted(LARGE_LIST) + " --shuffle --colors 16"));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  const auto frame_rate = [&] {
    const std::string title = pane("#{pane_title}");
    return title_shows_frame_rate() ? std::stoi(title.substr(title.find('=') + 1)) : -1;
  };
  // The show's pace before the flood (the default cap), once settled.
  ASSERT_TRUE(wait_for([&] { return frame_rate() >= 20; })) << pane("#{pane_title}");
  std::string burst;
  for (int i = 0; i < 50; ++i) burst += " n p";
  std::vector<int> rates;
  for (int i = 0; i < 10; ++i) {
    send_keys(burst);
    rates.push_back(frame_rate());
  }
  // A second's readings after the last burst: the title changes every
  // quarter of a second; each look waits for a new reading.
  for (int readings = 0; readings < 4;) {
    const std::string title = pane("#{pane_title}");
    ASSERT_TRUE(wait_for([&] { return pane("#{pane_title}") != title || show_ended(); })) << title;
    rates.push_back(frame_rate());
    ++readings;
  }
  for (const int rate : rates) EXPECT_GE(rate, 20) << ::testing::PrintToString(rates);
  send_keys("q");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// Without a sound device the music plays silently, in time, and a line after
// the show says so.
TEST_F(LiveShowTest, MusicWithoutASoundDeviceIsSaidAfterTheShow) {
  Launch launch;
  launch.environment =
      "export SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:" + quoted((*directory_ / "no-server").string()) + "\n";
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  ASSERT_TRUE(wait_for([&] { return picture_moves(); }));
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
  const std::string text = screen();
  EXPECT_NE(text.find("vexmorine: no sound device ("), std::string::npos) << text;
  EXPECT_NE(text.find("played silently."), std::string::npos) << text;
}

// A private session bus: a dbus-daemon of its own, ended with the test.
class SessionBus {
 public:
  SessionBus() {
    if (std::string_view(DBUS_DAEMON_PROGRAM).empty()) return;
    const std::string started =
        run(std::string(DBUS_DAEMON_PROGRAM) + " --session --fork --print-address=1 --print-pid=1 2>/dev/null");
    const std::vector<std::string> lines = lines_of(started);
    if (lines.size() < 2) return;
    address_ = lines[0];
    pid_ = static_cast<pid_t>(std::stoi(lines[1]));
  }
  ~SessionBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      kill(pid_, SIGCONT);
    }
  }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  bool available() const { return pid_ > 0; }
  const std::string& address() const { return address_; }

  // dbus-send to the show's player object; its reply, or "" on an error.
  std::string send(const std::string& method, const std::string& arguments = "") const {
    return run("env DBUS_SESSION_BUS_ADDRESS=" + quoted(address_) + " " + DBUS_SEND_PROGRAM +
               " --session --print-reply --reply-timeout=10000 --dest=org.mpris.MediaPlayer2.vexmorine"
               " /org/mpris/MediaPlayer2 " +
               method + " " + arguments + " 2>/dev/null");
  }
  std::string property(const std::string& name) const {
    return send("org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player string:" + name);
  }
  std::string call(const std::string& name) const { return send("org.mpris.MediaPlayer2.Player." + name); }
  // As a desktop's key binding sends it, no reply wanted: a call of
  // `type` method_call, or, dbus-send's default, a signal to the show.
  void call_without_reply(const std::string& name, const std::string& type) const {
    run("env DBUS_SESSION_BUS_ADDRESS=" + quoted(address_) + " " + DBUS_SEND_PROGRAM + " --session --type=" + type +
        " --dest=org.mpris.MediaPlayer2.vexmorine /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player." + name +
        " 2>/dev/null");
  }
  // Holds the bus (SIGSTOP) or lets it go on.
  void freeze(bool frozen) const { kill(pid_, frozen ? SIGSTOP : SIGCONT); }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// On a session bus the show is a media player: the desktop's keys pause it,
// go to the next track and stop it, and it tells what plays.
TEST_F(LiveShowTest, MediaKeysOnTheSessionBusSteerTheShow) {
  SessionBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon or dbus-send is not installed";
  Launch launch;
  launch.environment += "export DBUS_SESSION_BUS_ADDRESS=" + quoted(bus.address()) + "\n";
  const std::string list = music() + " " + quoted(VEXMORINE_TEST_MUSIC_DIR "/beating_chord.ogg");
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + list + " --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return bus.property("PlaybackStatus").find("\"Playing\"") != std::string::npos; }))
      << bus.property("PlaybackStatus");
  // The first track, its tags and its length (40 s), once known.
  std::string metadata;
  EXPECT_TRUE(wait_for([&] {
    metadata = bus.property("Metadata");
    return metadata.find("int64 40000000") != std::string::npos;
  })) << metadata;
  EXPECT_NE(metadata.find("/org/vexmorine/track/1"), std::string::npos) << metadata;
  EXPECT_NE(metadata.find("string \"Stand-in soundtrack\""), std::string::npos) << metadata;
  EXPECT_NE(metadata.find("string \"vexmorine composer\""), std::string::npos) << metadata;
  EXPECT_NE(bus.property("Position").find("int64 "), std::string::npos);

  bus.call("PlayPause");
  EXPECT_TRUE(wait_for([&] { return note_shows("paused"); })) << note_row();
  EXPECT_NE(bus.property("PlaybackStatus").find("\"Paused\""), std::string::npos);
  bus.call("PlayPause");
  EXPECT_TRUE(wait_for([&] { return note_shows("playing"); })) << note_row();
  EXPECT_NE(bus.property("PlaybackStatus").find("\"Playing\""), std::string::npos);

  bus.call("Next");
  EXPECT_TRUE(wait_for([&] { return note_shows("track 2 of 2"); })) << note_row();
  EXPECT_TRUE(wait_for([&] {
    metadata = bus.property("Metadata");
    return metadata.find("/org/vexmorine/track/2") != std::string::npos &&
           metadata.find("int64 12000000") != std::string::npos;
  })) << metadata;

  // The show has no stopped state: Stop ends it, as q does.
  bus.call("Stop");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
}

// Key bindings send their calls without wanting a reply: each acts all
// the same; a track that comes back has the trackid it had; a jump within
// the track is signalled (Seeked).
TEST_F(LiveShowTest, MediaKeysSentWithoutAReplyActAndTracksKeepTheirIds) {
  SessionBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon or dbus-send is not installed";
  Launch launch;
  launch.environment += "export DBUS_SESSION_BUS_ADDRESS=" + quoted(bus.address()) + "\n";
  const std::string list = music() + " " + quoted(VEXMORINE_TEST_MUSIC_DIR "/beating_chord.ogg");
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + list + " --colors 16", launch));
  // The Seeked signals, as dbus-monitor prints them.
  const std::string signals = (run_directory_ / "signals").string();
  run("sh -c " +
      quoted("echo $$ > " + quoted(signals + ".pid") + "; exec dbus-monitor --address " + quoted(bus.address()) +
             " \"type='signal',member='Seeked'\" > " + quoted(signals)) +
      " >/dev/null 2>&1 &");
  ASSERT_TRUE(wait_for([&] { return bus.property("PlaybackStatus").find("\"Playing\"") != std::string::npos; }));

  bus.call_without_reply("PlayPause", "signal");
  EXPECT_TRUE(wait_for([&] { return bus.property("PlaybackStatus").find("\"Paused\"") != std::string::npos; }));
  bus.call_without_reply("PlayPause", "method_call");
  EXPECT_TRUE(wait_for([&] { return bus.property("PlaybackStatus").find("\"Playing\"") != std::string::npos; }));
  const auto track_shown = [&](const std::string& id) {
    return wait_for([&] { return bus.property("Metadata").find(id) != std::string::npos; });
  };
  EXPECT_TRUE(track_shown("/org/vexmorine/track/1")) << bus.property("Metadata");
  bus.call_without_reply("Next", "method_call");
  EXPECT_TRUE(track_shown("/org/vexmorine/track/2")) << bus.property("Metadata");
  bus.call_without_reply("Previous", "signal");
  EXPECT_TRUE(track_shown("/org/vexmorine/track/1")) << bus.property("Metadata");

  send_keys("Right");
  EXPECT_TRUE(wait_for([&] { return read_file(signals).find("member=Seeked") != std::string::npos; }))
      << read_file(signals);
  kill(static_cast<pid_t>(std::stoi(read_file(signals + ".pid"))), SIGTERM);
  send_keys("q");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// A session bus that stops answering (its daemon stopped) never holds the
// show, whether it froze before the show started or during it: q and
// SIGTERM end it, the picture moving meanwhile.
struct FrozenBusCase {
  const char* name;
  bool before_the_start;
  bool by_signal;  // SIGTERM, else q
};

class LiveShowFrozenBusTest : public LiveShowTest, public ::testing::WithParamInterface<FrozenBusCase> {};

TEST_P(LiveShowFrozenBusTest, QAndSigtermStillEndTheShow) {
  const FrozenBusCase& c = GetParam();
  SessionBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon or dbus-send is not installed";
  Launch launch;
  launch.environment += "export DBUS_SESSION_BUS_ADDRESS=" + quoted(bus.address()) + "\n";
  if (c.before_the_start) bus.freeze(true);
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  if (!c.before_the_start) {
    ASSERT_TRUE(wait_for([&] { return bus.property("PlaybackStatus").find("Playing") != std::string::npos; }));
    bus.freeze(true);
  }
  EXPECT_TRUE(wait_for([&] { return picture_moves(); }));
  if (c.by_signal) {
    kill(show_pid(), SIGTERM);
  } else {
    send_keys("q");
  }
  // The bound is the wait's own: the bus stays frozen until the show ended.
  ASSERT_TRUE(wait_for([&] { return show_ended(); })) << screen();
  EXPECT_EQ(exit_status(), c.by_signal ? 128 + SIGTERM : 0);
  expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Bus, LiveShowFrozenBusTest,
                         ::testing::Values(FrozenBusCase{"before_the_start_q", true, false},
                                           FrozenBusCase{"before_the_start_sigterm", true, true},
                                           FrozenBusCase{"during_the_show_q", false, false},
                                           FrozenBusCase{"during_the_show_sigterm", false, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A session bus frozen before the start, with a sound server: SDL's audio
// thread, which would wait on that bus (as any user but root does), is kept
// off it, so the sound server hears the music; a line says the show is no
// media player this time; q and SIGTERM end the show.
class LiveShowFrozenBusMusicTest : public LiveShowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LiveShowFrozenBusMusicTest, TheMusicIsHeardAndTheShowEnds) {
  const bool by_signal = GetParam();
  SessionBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon or dbus-send is not installed";
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  Launch launch;
  launch.environment = server_environment(server);
  launch.environment += "export DBUS_SESSION_BUS_ADDRESS=" + quoted(bus.address()) + "\n";
  bus.freeze(true);
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  // A tenth of a second of the sink's monitor, read until a sample is not
  // silence.
  std::string recorder = "env";
  for (const auto& [name, value] : server.client_environment()) recorder += " " + name + "=" + quoted(value);
  recorder += " parec --raw --format=s16le --channels=1 --rate=44100 2>/dev/null | head -c 8820 | od -An -v -tx1";
  EXPECT_TRUE(wait_for([&] { return run(recorder).find_first_not_of(" 0\n") != std::string::npos; }));
  if (by_signal) {
    kill(show_pid(), SIGTERM);
  } else {
    send_keys("q");
  }
  ASSERT_TRUE(wait_for([&] { return show_ended(); })) << screen();
  EXPECT_EQ(exit_status(), by_signal ? 128 + SIGTERM : 0);
  expect_terminal_restored();
  EXPECT_NE(screen().find("the session bus did not answer"), std::string::npos) << screen();
}

INSTANTIATE_TEST_SUITE_P(Bus, LiveShowFrozenBusMusicTest, ::testing::Bool(),
                         [](const auto& case_info) { return std::string(case_info.param ? "sigterm" : "q"); });

// Listening, i names the track another media player on the desktop plays,
// as that player tells it on the bus (here a second show playing music),
// and the source again once that player has gone.
TEST_F(LiveShowTest, ListeningNamesTheTrackAnotherPlayerPlays) {
  SessionBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon or dbus-send is not installed";
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  Launch launch;
  launch.environment = "export DBUS_SESSION_BUS_ADDRESS=" + quoted(bus.address()) + "\n";
  launch.environment += server_environment(server);
  ASSERT_NO_FATAL_FAILURE(start_show(200, 52, "--listen --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  std::ofstream(run_directory_ / "other.sh")
      << "export DBUS_SESSION_BUS_ADDRESS=" << quoted(bus.address()) << " SDL_AUDIODRIVER=dummy LANG=C.UTF-8\n"
      << "exec " << quoted(vexmorine_binary) << " --music " << music() << " --colors 16 --max-fps 20\n";
  run(tmux("new-session -d -s other -x 80 -y 52 " + quoted("sh " + script("other.sh"))));
  EXPECT_TRUE(wait_for([&] {
    send_keys("i");
    return note_shows("vexmorine composer - Stand-in");
  })) << note_row();
  run(tmux("send-keys -t other Escape"));
  EXPECT_TRUE(wait_for([&] {
    send_keys("i");
    return note_shows("listening to \"Monitor of Null");
  })) << note_row();
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
}

// Without a session bus nothing changes, and nothing is said.
TEST_F(LiveShowTest, WithoutASessionBusNothingIsSaid) {
  Launch launch;
  launch.environment += "export DBUS_SESSION_BUS_ADDRESS=unix:path=" + quoted((*directory_ / "no-bus").string()) + "\n";
  ASSERT_NO_FATAL_FAILURE(start_show(80, 52, "--music " + music() + " --colors 16", launch));
  ASSERT_TRUE(wait_for([&] { return title_shows_frame_rate(); })) << pane("#{pane_title}");
  send_keys("Escape");
  ASSERT_TRUE(wait_for([&] { return show_ended(); }));
  EXPECT_EQ(exit_status(), 0);
  expect_terminal_restored();
  EXPECT_EQ(screen().find("vexmorine:"), std::string::npos) << screen();
}

// No sound server: said before the terminal is touched, exit status 1.
TEST_F(LiveShowTest, ListenWithoutAServerIsAnErrorBeforeTheShow) {
  Launch launch;
  launch.environment =
      "export SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:" + quoted((*directory_ / "no-server").string()) + "\n";
  ASSERT_NO_FATAL_FAILURE(start_show(200, 50, "--listen", launch));
  ASSERT_TRUE(wait_for([&] { return show_ended(); })) << screen();
  EXPECT_EQ(exit_status(), 1);
  const std::string text = screen();
  EXPECT_NE(text.find("cannot listen: no sound server: SDL's audio driver \"pulseaudio\""), std::string::npos) << text;
  EXPECT_NE(text.find("Start PulseAudio or PipeWire"), std::string::npos) << text;
  expect_terminal_restored();
}

}  // namespace
}  // namespace vexmorine
