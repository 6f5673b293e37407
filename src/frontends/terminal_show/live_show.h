#pragma once
// The live show: the whole show on the terminal the program runs in, with the
// music, until its end, Esc or q, a signal or a closed terminal.
//
// Keys, read at the end of each frame: Space holds the show clock and the
// music together and resumes them; Right and Left jump to the start of the
// next and the previous segment (show/timeline.h), the music moved to that
// show time in the list of tracks; Up and Down step the level knob
// (analysis/auto_level.h) within 1..10; n and p go to the next and the
// previous track, 9 and 0 step the volume, m mutes, i and ? (or h) show
// what plays and the keys; q ends the show as Esc does; any other key is
// ignored. Each of them is answered for 2 s by a line beside the picture,
// where the terminal has room for one (terminal_platform.h), and so is each
// track that starts. On a session bus, the desktop's media keys steer the
// show too (bus/media_keys.h). Music the user gave that is longer than the
// show plays to its end, the show starting again meanwhile. The terminal
// around the picture is cleared to the console's black.
#include <optional>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "terminal_codec/console_colours.h"

namespace vexmorine {

// The live show's frame cap unless --max-fps says otherwise: a terminal
// repaints about 60 times a second, so more frames cost the processor and
// the terminal and show nothing more.
inline constexpr int default_max_fps = 60;

struct LiveShowOptions {
  std::vector<std::string> music_paths;  // --music (decoding/music_list.h); none: as music/music_choice.h chooses
  std::string music_named_in;            // the settings file that named music_paths, as shown; "": the command line
  std::optional<ColourPath> colors;      // --colors; none: as COLORTERM says (terminal_codec/console_colours.h)
  int level = default_level_knob;        // the knob of the automatic level (analysis/auto_level.h)
  LevelBalance balance = LevelBalance::designed;  // the balance between the bins it gives
  int cell_width = 0;             // terminal columns per picture cell: 1, 2, or 0: 2 when the terminal has 160 x 50
  int max_fps = default_max_fps;  // 1..1000: at most this many frames a second; 0: as many as the machine draws
  bool loop = false;              // after 471 s the show starts again, the music going on, until Esc
  bool fit = false;               // --fit: each track gets the whole show, cut on its changes (show/fitted_timeline.h)
  bool calm = false;              // --calm: the light changes slowly (show/frame_cycle.h, CalmLight)
  // The line before the show says that it has flashing light and that
  // --calm avoids it; --no-flash-note (a setting) leaves it out.
  bool flash_note = true;
  // --shuffle: a list plays in an order drawn at the start, and in a new
  // order each time it plays again (decoding/music_sequence.h: shuffle_rounds);
  // with --fit, in one order
  bool shuffle = false;
  double start = 0;  // --start: the show time (0 to below 471 s) where the first run and the music begin
  // --start s:N: the segment it names (0 to 16), whose start `start` is;
  // with --fit, its fitted start in the first track (start_seconds).
  std::optional<int> start_segment;
  // --listen [SOURCE]: follow a sound source (sound/audio_capture.h) instead
  // of playing music; "" for the default source. The show then repeats.
  std::optional<std::string> listen;
};

// The whole live show in the terminal, after one line on standard output that
// names the music chosen (music/music_choice.h) or the source listened to;
// returns the process exit code:
// 0 at the end of the show and on Esc, 1 when standard output is not a
// terminal or the terminal went away or the music given with --music cannot
// play (said before the terminal is touched). Listening, 1 also when there
// is no sound server or no such source (said before the terminal is
// touched) and when the source went
// away during the show: the picture then fades to black, the show ends and
// a note says so. After a signal whose default action ends the process
// (process_signals.h) it does not return: once the terminal is restored, the
// process ends by that signal (a shell shows 128 + N); such a signal during
// the start (the level scan, opening the music and the audio device) ends
// the program at once, without waiting for that work. Ctrl-Z (SIGTSTP)
// gives the terminal back and stops the process; continued, the show takes
// the terminal again and goes on from where the picture and the music were
// held. The terminal is restored on every way out; notes (a clipped
// picture, an audio device that did not answer or did not close in time,
// library messages) are printed to standard error after that. When the
// audio device did not close in time, the process ends there (std::_Exit)
// instead of returning.
int run_live_show(const LiveShowOptions& options);

// --list-sources: the sound sources that --listen can follow, one numbered
// line each on standard output; returns 0, or 1 with a message on standard
// error when there is no sound server or no source.
int list_sound_sources();

}  // namespace vexmorine
