#pragma once
// The command line of the live show (`vexmorine` without a command), read
// through the show's option table into LiveShowOptions or into what to do
// instead: the help, the version, the list of sound sources, or a one-line
// usage error. Every option, its value and its limits are in the table
// (live_option_table, app/option_table.h), which the help is written from;
// --help, --version and --list-sources act at once, whatever follows them.
// Values are checked here, before anything is opened.
//
// Pure code: no I/O; the caller prints the help and the messages.
#include <string>

#include "app/option_table.h"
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

// The live show's options; each takes its value into a LiveRequest.
const OptionTable<LiveRequest>& live_option_table();

// argv[0] is the program; the options follow.
LiveRequest parse_live_options(int argc, const char* const* argv);

}  // namespace vexmorine
