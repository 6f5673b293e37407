#pragma once
// The command line of the live show (`vexmorine` without a command), read
// into LiveShowOptions or into what to do instead: the help, the version,
// the list of sound sources, or a one-line usage error.
//
// Options, each checked here before anything is opened:
//   --music PATH...   one or more paths, up to the next option
//   --listen [SOURCE] the source is the next argument unless it is an option;
//                     not with --music
//   --level N         1 to 10; --max-fps N 1 to 1000 (whole numbers)
//   --start SECONDS|s:N  0 to below the show's length, or segment N
//   --colors 16|truecolor, --cell-width 1|2|auto, --loop
// --help, --version and --list-sources act at once, whatever follows them.
// --music, --listen, --level and --colors, and the messages, read as for
// `render` (app/command_line.h).
//
// Pure code: no I/O; the caller prints the help and the messages.
#include <string>

#include "terminal_show/live_show.h"

namespace vexmorine {

// The whole help of `vexmorine --help`: the live show's forms and the render
// command's (render_forms), then the show, its keys and its options. The
// render command's options are told once, by `vexmorine render --help`.
std::string live_usage();

struct LiveRequest {
  enum class Action { show, help, version, list_sources, usage_error };
  Action action = Action::show;
  LiveShowOptions options;
  std::string message;  // for usage_error: what is wrong, without the pointer to --help
};

// argv[0] is the program; the options follow.
LiveRequest parse_live_options(int argc, const char* const* argv);

}  // namespace vexmorine
