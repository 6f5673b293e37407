#include "terminal_show/live_show.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/auto_level.h"
#include "bus/session_bus_probe.h"
#include "decoding/music_list.h"
#include "decoding/music_sequence.h"
#include "decoding/track_level_scan.h"
#include "display/colour_table.h"
#include "music/music_choice.h"
#include "process/process_signals.h"
#include "process/program_location.h"
#include "show/show.h"
#include "sound/audio_capture.h"
#include "sound/music_player.h"
#include "terminal/terminal.h"
#include "terminal/terminal_stderr_capture.h"
#include "terminal_codec/code_page_850.h"
#include "terminal_codec/console_colours.h"
#include "terminal_show/terminal_platform.h"
#include "terminal_show/track_fitter.h"

namespace vexmorine {
namespace {

constexpr std::string_view startup_title = "Vexmorine by Quillotrax !  fullscreen = Alt + Entrer";
constexpr std::string_view music_failure_caption = "Incorrect fmod.DLL";
constexpr std::string_view music_failure_text = "Impossible d'ouvrir la musique";

// The music player as the picture's spectrum source.
class PlayerSpectrum final : public SpectrumSource {
 public:
  explicit PlayerSpectrum(MusicPlayer& player) : player_(player) {}
  const Spectrum& read_spectrum() override { return player_.read_spectrum(); }

 private:
  MusicPlayer& player_;
};

// The music's start: opening the first track and the audio device. Either
// may take long (a slow disk, a sound server that does not answer), so it
// runs on a thread of its own while the main thread keeps answering signals;
// a terminating signal ends the program without waiting for it.
struct MusicStart {
  MusicPlayer player;
  std::string reason;
  bool playing = false;
};

std::shared_ptr<MusicStart> start_music_aside(const std::vector<std::string>& tracks, std::size_t round_tracks,
                                              LevelStart level, double start_seconds, std::future<void>& started) {
  auto start = std::make_shared<MusicStart>();
  std::promise<void> done;
  started = done.get_future();
  // The start's thread, and the audio library's threads it creates, leave
  // the signals to the main thread.
  BlockShowSignals signals_elsewhere;
  std::thread([start, tracks, round_tracks, level, start_seconds, done = std::move(done)]() mutable {
    try {
      // The level is known from the first frame on.
      start->player.set_level(level);
      start->playing = !tracks.empty() && start->player.start_music(tracks, start->reason, start_seconds, round_tracks);
      // The main thread keeps the last reference: the player ends there.
      start.reset();
      done.set_value();
    } catch (...) {
      start.reset();
      done.set_exception(std::current_exception());
    }
  }).detach();
  return start;
}

// Waits for the start, giving the terminal back while the process is
// stopped. false when a terminating signal came first.
bool wait_for_music(Terminal& terminal, std::future<void>& started) {
  while (started.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (terminal.caught_signal() != 0) return false;
    if (terminal.stop_requested()) terminal.suspend();
  }
  started.get();  // an error of the start's thread goes on from here
  return true;
}

struct Outcome {
  ShowEnd end = ShowEnd::output_closed;
  int signal_number = 0;
  bool clipped = false;
  int smallest_columns = 0, smallest_rows = 0;
  int picture_columns = 0;  // the columns the whole picture takes
  std::vector<std::string> device_notes;
  bool device_left_open = false;
  std::vector<std::string> skipped_tracks;
  bool source_lost = false;
};

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// After the show, on a restored terminal: the music and the source stopped,
// and what they and the terminal have to tell kept in `outcome`.
void close_audio(Terminal& terminal, MusicPlayer& player, AudioCapture* listening, Outcome& outcome) {
  player.stop_music();
  outcome.skipped_tracks = player.skipped_tracks();
  outcome.signal_number = terminal.caught_signal();
  outcome.clipped = terminal.clipped();
  outcome.smallest_columns = terminal.smallest_columns();
  outcome.smallest_rows = terminal.smallest_rows();
  outcome.picture_columns = terminal.picture_columns_needed();
  outcome.device_notes = player.device_notes();
  outcome.device_left_open = player.device_left_open();
  if (listening != nullptr) {
    outcome.source_lost = listening->lost();
    listening->stop();
    outcome.device_notes.insert(outcome.device_notes.end(), listening->device_notes().begin(),
                                listening->device_notes().end());
    outcome.device_left_open = outcome.device_left_open || listening->device_left_open();
  }
}

// `round_tracks`: the tracks of a round of a shuffled list (0: not shuffled).
Outcome run_on_terminal(const LiveShowOptions& options, const MusicChoice& music, std::size_t round_tracks,
                        const TrackLevel& level, const TerminalSetup& setup, AudioCapture* listening,
                        TrackFitter* fitter) {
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
  show.set_calm(options.calm);

  std::future<void> started;
  // Listening, nothing plays: the player stays silent.
  const std::shared_ptr<MusicStart> start =
      start_music_aside(listening != nullptr ? std::vector<std::string>{} : music.tracks, round_tracks,
                        level_start_for(level, options.level, options.balance), options.start, started);
  if (!wait_for_music(terminal, started)) {
    terminal.restore();
    outcome.signal_number = terminal.caught_signal();
    return outcome;
  }
  MusicPlayer& player = start->player;
  std::string reason = music.tracks.empty() ? music.reason : start->reason;
  if (!start->playing && listening == nullptr) {
    std::string text(music_failure_text);
    if (!reason.empty()) text += "\n" + reason;
    terminal.show_message_box(music_failure_caption, text);
  }

  PlayerSpectrum played(player);
  // Music the user gave plays to its end: longer than the show, the show
  // starts again until the music ends (fitted, the show spans the music).
  const bool plays_through =
      listening == nullptr && !options.music_paths.empty() && start->playing && fitter == nullptr;
  TerminalPlatform platform(terminal, player, listening != nullptr ? static_cast<SpectrumSource&>(*listening) : played,
                            listening, options, plays_through);
  // --fit: the platform's keys read the tracks; run_fitted hands the show
  // the ones found so far before each frame.
  if (fitter != nullptr) platform.fit_to(&fitter->tracks());
  // With --loop (and listening, and music that goes on) the show starts
  // again from its first frame, the music going on where it is.
  while (terminal.caught_signal() == 0 && !terminal.output_closed()) {
    outcome.end = fitter != nullptr ? run_fitted(show, platform, *fitter) : show.run(platform);
    if (!(options.loop || listening != nullptr || platform.music_goes_on()) || outcome.end != ShowEnd::finished) break;
  }
  // The terminal first: the music plays on until the device closes, as the
  // show's Esc ends the program without stopping it.
  terminal.restore();
  close_audio(terminal, player, listening, outcome);
  return outcome;
}

// The exit status, and for a device left to the audio library, the end of
// the process now: static destructors must not run under its thread.
int finish(int status, bool device_left_open) {
  if (device_left_open) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

TerminalSetup terminal_setup_for(const LiveShowOptions& options, ColourPath colour_path) {
  TerminalSetup setup;
  setup.colour_path = colour_path;
  setup.utf8 = locale_is_utf8(environment("LC_ALL"), environment("LC_CTYPE"), environment("LANG"));
  setup.title = startup_title;
  setup.request_picture_size = true;
  setup.cell_width = options.cell_width;
  return setup;
}

// The line that names the music, and a moment to read it before the picture
// takes the terminal; returns the first track's level. The level scan
// (bounded, track_level.h) runs meanwhile, on its own thread when one can be
// made.
TrackLevel announce_music(const MusicChoice& music) {
  std::printf("%s\n", music.note.c_str());
  std::fflush(stdout);
  const auto pause_end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::future<TrackLevel> level = std::async(std::launch::async | std::launch::deferred, find_track_level,
                                             music.tracks.empty() ? std::string() : music.tracks.front());
  // So is the picture's start-up, the colour table, built once per process.
  (void)colour_table();
  std::this_thread::sleep_until(pause_end);
  return level.get();
}

// The notes after the show, on the restored terminal, and the exit status;
// ends the process by the signal that ended the show, if one did.
int report_outcome(const Outcome& outcome, const std::string& failure, const std::string& messages,
                   const MusicList& given, AudioCapture* listening) {
  for (const std::string& note : outcome.device_notes) std::fprintf(stderr, "vexmorine: %s\n", note.c_str());
  if (outcome.clipped) {
    std::fprintf(stderr, "vexmorine: the picture (%d x 50) was clipped to fit a %d x %d terminal.\n",
                 outcome.picture_columns, outcome.smallest_columns, outcome.smallest_rows);
  }
  std::fputs(messages.c_str(), stderr);
  for (const std::vector<std::string>* notes : {&given.notes, &outcome.skipped_tracks}) {
    for (const std::string& note : *notes) std::fprintf(stderr, "vexmorine: %s\n", note.c_str());
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "vexmorine: %s\n", failure.c_str());
    return finish(1, outcome.device_left_open);
  }
  if (outcome.signal_number != 0) {
    // Everything is put back: end as the signal asked, so that whoever
    // started the show sees it (a shell shows 128 + N).
    std::fflush(nullptr);
    end_by_signal(outcome.signal_number);
    return finish(128 + outcome.signal_number, outcome.device_left_open);
  }
  if (outcome.source_lost) {
    std::fprintf(stderr, "vexmorine: %s; the show ended.\n", listening->loss_text().c_str());
    return finish(1, outcome.device_left_open);
  }
  if (outcome.end == ShowEnd::output_closed) {
    std::fputs("vexmorine: the terminal stopped taking output; the show ended.\n", stderr);
    return finish(1, outcome.device_left_open);
  }
  return finish(0, outcome.device_left_open);
}

// A session bus that does not answer would hold SDL's audio thread
// (bus/session_bus_probe.h): SDL is kept off it, and so are the media keys,
// with a line that says so. Called before SDL starts and before any thread.
void keep_audio_off_a_silent_bus() {
  if (probe_session_bus(session_bus_deadline) != SessionBusAnswer::silent) return;
  keep_off_silent_session_bus();
  std::fprintf(stderr,
               "vexmorine: the session bus did not answer within %.1f s; the show is no media player this time, "
               "and the music plays at normal priority.\n",
               std::chrono::duration<double>(session_bus_deadline).count());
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
  keep_audio_off_a_silent_bus();
  const ColourPath colour_path = options.colors.value_or(*choose_colour_path(/*option=*/"", environment("COLORTERM")));
  const TerminalSetup setup = terminal_setup_for(options, colour_path);

  // Music the user named is checked before the terminal is touched: what
  // cannot play is said plainly, and the show does not start.
  MusicList given;
  std::string music_error;
  if (!options.music_paths.empty() &&
      (!expand_music_paths(options.music_paths, given, music_error) || !check_music_list(given, music_error))) {
    std::fprintf(stderr, "vexmorine: %s\n", music_error.c_str());
    return 1;
  }
  // What the list leaves out is said now, before the terminal is taken.
  for (const std::string& note : given.notes) std::fprintf(stderr, "vexmorine: %s\n", note.c_str());
  given.notes.clear();
  // A source to listen to is opened before the terminal is touched too;
  // what the audio library says meanwhile is kept for after the show.
  std::unique_ptr<AudioCapture> listening;
  std::string start_messages;
  if (options.listen) {
    listening = std::make_unique<AudioCapture>();
    StderrCapture library_messages;
    std::string error;
    const CaptureStart listened = listening->start(*options.listen, options.level, options.balance, error);
    start_messages = library_messages.finish();
    if (listened != CaptureStart::listening) {
      std::fputs(start_messages.c_str(), stderr);
      std::fprintf(stderr, "vexmorine: cannot listen: %s.\n", error.c_str());
      if (listen_needs_server(listened, *options.listen)) std::fprintf(stderr, "%s.\n", listen_advice);
      return finish(1, listening->device_left_open());
    }
  }
  // --shuffle: a new order every run; the line before the show names the
  // first track of it. Fitted, the list keeps that one order.
  std::vector<std::string> shuffled;
  if (options.shuffle && given.tracks.size() > 1) {
    shuffled = shuffle_rounds(given.tracks, std::random_device{}(), options.fit ? 1 : shuffled_rounds);
    given.tracks.assign(shuffled.begin(), shuffled.begin() + static_cast<std::ptrdiff_t>(given.tracks.size()));
  }
  MusicChoice music = listening ? MusicChoice{{}, "Listening to " + listening->source_shown() + ".", ""}
                      : options.music_named_in.empty() ? choose_music(given.tracks, program_path(), names_a_file)
                                                       : choose_music(given.tracks, program_path(), names_a_file,
                                                                      "named in " + options.music_named_in);
  std::size_t round_tracks = 0;
  if (!shuffled.empty() && !listening) {
    round_tracks = music.tracks.size();
    music.tracks = std::move(shuffled);
    music.note += " Shuffled.";
  }
  // Said once, before the show, for people sensitive to flashing light.
  if (options.flash_note && !options.calm) music.note += " The show has flashing light: --calm avoids it.";
  // --fit: the first track's cuts are found while the line that names the
  // music shows, beside the level scan; the others' while the show plays.
  std::future<std::unique_ptr<TrackFitter>> fitting =
      std::async(std::launch::async | std::launch::deferred, [&options, &music, &listening] {
        return options.fit && !listening ? std::make_unique<TrackFitter>(music.tracks) : nullptr;
      });
  const TrackLevel track_level = announce_music(music);
  const std::unique_ptr<TrackFitter> fitter = fitting.get();

  Outcome outcome;
  std::string failure;
  StderrCapture library_messages;
  try {
    // --start s:N under --fit: the segment's fitted start.
    LiveShowOptions started = options;
    started.start = start_seconds(options, fitter.get());
    outcome = run_on_terminal(started, music, round_tracks, track_level, setup, listening.get(), fitter.get());
  } catch (const std::exception& error) {
    failure = error.what();
  }
  std::string messages = start_messages + library_messages.finish();
  if (fitter) {
    for (const std::string& note : fitter->notes()) messages += "vexmorine: " + note + "\n";
  }

  return report_outcome(outcome, failure, messages, given, listening.get());
}

int list_sound_sources() {
  std::string text, error;
  const CaptureStart listed = AudioCapture::list(text, error);
  if (listed != CaptureStart::listening) {
    std::fprintf(stderr, "vexmorine: %s.\n%s.\n", error.c_str(), listen_advice);
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace vexmorine
