#include "app/live_show.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <thread>

#include "app/music_choice.h"
#include "audio/auto_level.h"
#include "audio/music_player.h"
#include "audio/track_level.h"
#include "platform/clock.h"
#include "platform/code_page_850.h"
#include "platform/console_colours.h"
#include "platform/frame_pacer.h"
#include "platform/program_location.h"
#include "platform/terminal.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_stderr_capture.h"
#include "show/show.h"
#include "show/show_platform.h"

namespace vexmorine {
namespace {

constexpr std::string_view startup_title = "Vexmorine by Quillotrax !  fullscreen = Alt + Entrer";
constexpr std::string_view music_failure_caption = "Incorrect fmod.DLL";
constexpr std::string_view music_failure_text = "Impossible d'ouvrir la musique";

// The frame cycle's view of the terminal, the clock and the music.
class LiveShowPlatform final : public ShowPlatform {
 public:
  LiveShowPlatform(Terminal& terminal, MusicPlayer& player, int max_fps) : terminal_(terminal), player_(player) {
    if (max_fps > 0) pacer_.emplace(max_fps);
  }

  // With --max-fps, each frame waits for its turn before it reads the clock,
  // so the picture shows the moment it is drawn for.
  float read_show_time(float start) override {
    if (pacer_) {
      const std::int64_t frame_start = pacer_->next_start(read_monotonic_nanoseconds());
      while (!sleep_until(frame_start) && terminal_.caught_signal() == 0) {
      }
    }
    return ShowPlatform::read_show_time(start);
  }

  std::uint32_t read_clock() override { return read_clock_milliseconds(); }
  const Spectrum& read_spectrum() override { return player_.read_spectrum(); }
  PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) override {
    return terminal_.present(chars, attrs) ? PresentResult::keep_going : PresentResult::output_closed;
  }
  int read_key() override { return terminal_.read_key(); }
  void set_title(const char* title) override { terminal_.set_title(title); }

 private:
  Terminal& terminal_;
  MusicPlayer& player_;
  std::optional<FramePacer> pacer_;
};

struct Outcome {
  ShowEnd end = ShowEnd::output_closed;
  int signal_number = 0;
  bool clipped = false;
  int smallest_columns = 0, smallest_rows = 0;
  int picture_columns = 0;  // the columns the whole picture takes
};

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

Outcome run_on_terminal(const LiveShowOptions& options, const MusicChoice& music, const TerminalSetup& setup) {
  Terminal terminal(setup);
  Outcome outcome;
  // A terminal too small for the picture is told so before the music and
  // the clock start.
  const Terminal::SizeWait room = terminal.wait_for_room();
  if (room == Terminal::SizeWait::quit || room == Terminal::SizeWait::ended) {
    outcome.end = room == Terminal::SizeWait::quit ? ShowEnd::escape : ShowEnd::output_closed;
    terminal.restore();
    outcome.signal_number = terminal.caught_signal();
    return outcome;
  }
  // The picture's start-up (the colour table) comes before any audio call.
  Show show;

  // The audio library's threads must leave the signals to this thread, which
  // may be blocked writing a frame when one arrives.
  std::optional<BlockShowSignals> signals_here(std::in_place);
  MusicPlayer player;
  // One pass over the file, before the music starts, while the terminal shows
  // the black picture: the level is known from the first frame on.
  player.set_level(level_start_for(find_track_level(music.path), options.level));
  std::string reason;
  const bool playing = !music.path.empty() && player.start_music(music.path, reason);
  if (music.path.empty()) reason = music.reason;
  signals_here.reset();
  if (!playing) {
    std::string text(music_failure_text);
    if (!reason.empty()) text += "\n" + reason;
    terminal.show_message_box(music_failure_caption, text);
  }

  LiveShowPlatform platform(terminal, player, options.max_fps);
  if (terminal.caught_signal() == 0 && !terminal.output_closed()) {
    outcome.end = show.run(platform);
  }
  // Esc leaves the music to the player's destructor, as the show's Esc ends
  // the program without stopping it; either way the device is closed before
  // the process ends.
  if (outcome.end == ShowEnd::finished) player.stop_music();
  terminal.restore();
  outcome.signal_number = terminal.caught_signal();
  outcome.clipped = terminal.clipped();
  outcome.smallest_columns = terminal.smallest_columns();
  outcome.smallest_rows = terminal.smallest_rows();
  outcome.picture_columns = terminal.picture_columns_needed();
  return outcome;
}

}  // namespace

int run_live_show(const LiveShowOptions& options) {
  if (!output_is_terminal()) {
    std::fputs(
        "vexmorine: standard output is not a terminal, and the live show only draws on one.\n"
        "To write the frames to a file instead, use `vexmorine render` (see `vexmorine --help`).\n",
        stderr);
    return 1;
  }
  const std::optional<ColourPath> colour_path = choose_colour_path(options.colors, environment("COLORTERM"));
  if (!colour_path) {
    std::fprintf(stderr, "vexmorine: --colors takes 16 or truecolor, not \"%s\".\n", options.colors.c_str());
    return 2;
  }

  TerminalSetup setup;
  setup.colour_path = *colour_path;
  setup.utf8 = locale_is_utf8(environment("LC_ALL"), environment("LC_CTYPE"), environment("LANG"));
  setup.title = startup_title;
  setup.request_picture_size = true;
  setup.cell_width = options.cell_width;

  const MusicChoice music = choose_music(options.music_path, program_path(), names_a_file);
  std::printf("%s\n", music.note.c_str());
  std::fflush(stdout);
  // A moment to read the line before the picture takes the terminal.
  std::this_thread::sleep_for(std::chrono::seconds(1));

  Outcome outcome;
  std::string failure;
  StderrCapture library_messages;
  try {
    outcome = run_on_terminal(options, music, setup);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  const std::string messages = library_messages.finish();

  if (outcome.clipped) {
    std::fprintf(stderr, "vexmorine: the picture (%d x 50) was clipped to fit a %d x %d terminal.\n",
                 outcome.picture_columns, outcome.smallest_columns, outcome.smallest_rows);
  }
  std::fputs(messages.c_str(), stderr);
  if (!failure.empty()) {
    std::fprintf(stderr, "vexmorine: %s\n", failure.c_str());
    return 1;
  }
  if (outcome.signal_number != 0) {
    // Everything is put back: end as the signal asked, so that whoever
    // started the show sees it (a shell shows 128 + N).
    std::fflush(nullptr);
    end_by_signal(outcome.signal_number);
    return 128 + outcome.signal_number;
  }
  if (outcome.end == ShowEnd::output_closed) {
    std::fputs("vexmorine: the terminal stopped taking output; the show ended.\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace vexmorine
