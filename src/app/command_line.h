#pragma once
// What the two command lines (app/live_options.h, app/render_options.h) read
// alike, written once for both: the arguments that --music and --listen
// take, --level and --colors, numbers and moments of the show, and the
// messages about an argument. A message shows what was typed in quotes, its
// bytes made visible (text/visible_text.h), so that nothing in it acts on
// the terminal; messages leave out the pointer to --help, which the caller
// adds.
//
// Numbers are decimal, read as strtod reads them, and must be finite: 1e-320
// is a number (rounded to the nearest double), 1e999, "inf" and 0x10 are not.
//
// Pure code: no I/O.
#include <string>
#include <string_view>
#include <vector>

#include "terminal_codec/cell_encoder.h"

namespace vexmorine {

// A whole argument as a finite number, subnormals included.
bool parse_finite_number(const char* text, double& value);

// A moment of the show, as --start and --from take it: seconds (a finite
// number, 0 or more), or "s:N" for the start of segment N, 1 to 17
// (show/timeline.h).
bool parse_show_moment(const char* text, double& seconds);

// --music's paths: the argument after argv[i], whatever it is, then those
// after it up to the next option (an argument that starts with '-'),
// appended to `paths`; `i` ends on the last one taken. The caller has made
// sure that argv[i + 1] exists.
void read_music_paths(int argc, const char* const* argv, int& i, std::vector<std::string>& paths);

// --listen's source, which is optional: the argument after argv[i] unless
// there is none or it is an option, else "" (the default source); `i` ends
// on the last argument taken.
std::string read_listen_source(int argc, const char* const* argv, int& i);

// --level's knob (analysis/auto_level.h) and --colors' choice: "" when `value`
// is one the option takes, else what is wrong.
std::string read_level(const char* value, int& knob);
std::string read_colours(const char* value, ColourPath& colours);

// An argument as messages show it: 'text', its bytes made visible.
std::string quoted(std::string_view argument);

std::string unknown_option_message(std::string_view option);
// `option` is one the parser knows, so it is shown as it is.
std::string missing_value_message(std::string_view option);

}  // namespace vexmorine
