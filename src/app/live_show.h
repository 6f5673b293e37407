#pragma once
// The live show: the whole show on the terminal the program runs in, with the
// music, until its end, Esc, a signal or a closed terminal.
#include <optional>
#include <string>

namespace vexmorine {

struct LiveShowOptions {
  std::optional<std::string> music_path;  // --music; otherwise as app/music_choice.h chooses
  std::string colors;                     // "" = choose from COLORTERM, or "16" / "truecolor"
};

// The whole live show in the terminal, after one line on standard output that
// names the music chosen (app/music_choice.h); returns the process exit code: 0 at the
// end of the show and on Esc, 128 + the signal number after SIGINT, SIGTERM or
// SIGHUP, 1 when standard output is not a terminal or the terminal went away,
// 2 for a --colors value other than 16 or truecolor. The terminal is restored
// on every way out; notes (a clipped picture, library messages) are printed
// to standard error after that.
int run_live_show(const LiveShowOptions& options);

}  // namespace vexmorine
