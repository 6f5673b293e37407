#pragma once
// The live show: the whole show on the terminal the program runs in, with the
// music, until its end, Esc, a signal or a closed terminal.
#include <optional>
#include <string>

#include "audio/auto_level.h"

namespace vexmorine {

struct LiveShowOptions {
  std::optional<std::string> music_path;  // --music; otherwise as app/music_choice.h chooses
  std::string colors;                     // "" = choose from COLORTERM, or "16" / "truecolor"
  int level = default_level_knob;         // the knob of the automatic level (audio/auto_level.h)
  int cell_width = 0;  // terminal columns per picture cell: 1, 2, or 0: 2 when the terminal has 160 x 50
  int max_fps = 0;     // 1..1000: at most this many frames a second; 0: as many as the machine draws
};

// The whole live show in the terminal, after one line on standard output that
// names the music chosen (app/music_choice.h); returns the process exit code:
// 0 at the end of the show and on Esc, 1 when standard output is not a
// terminal or the terminal went away, 2 for a --colors value other than 16 or
// truecolor. After a signal whose default action ends the process
// (terminal_signals.h) it does not return: once the terminal is restored, the
// process ends by that signal (a shell shows 128 + N). The terminal is
// restored on every way out; notes (a clipped picture, library messages) are
// printed to standard error after that.
int run_live_show(const LiveShowOptions& options);

}  // namespace vexmorine
