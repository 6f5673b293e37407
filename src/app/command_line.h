#pragma once
// The values that both command lines (app/live_options.h,
// app/render_options.h) read alike, for their option tables
// (app/option_table.h): numbers within a range, moments of the show,
// --colors and --balance. A message shows what was typed in quotes, its bytes made visible
// (text/visible_text.h), so that nothing in it acts on the terminal.
//
// Numbers are decimal, read by parse_decimal (text/decimal.h), and must be finite: 1e-320
// is a number (rounded to the nearest double), 1e999, "inf" and 0x10 are not.
//
// Pure code: no I/O.
#include <optional>
#include <string>
#include <string_view>

#include "analysis/auto_level.h"
#include "app/option_table.h"
#include "terminal_codec/cell_encoder.h"

namespace vexmorine {

// A whole argument as a finite number, subnormals included.
bool parse_finite_number(const char* text, double& value);

// A number within `range`, whole when the range says so.
bool parse_number_in(const char* text, const NumberRange& range, double& value);

// A time as --to takes it: seconds (a finite number, 0 or more), or minutes
// and seconds as a clock writes them, M:SS or H:MM:SS, the seconds with a
// fraction if need be ("1:30", "0:05.5", "1:02:03").
bool parse_time(const char* text, double& seconds);

// A moment of the show, as --start, --from and --at take it: a time as
// parse_time reads it, or "s:N" for the start of segment N, 1 to
// segment_count (show/timeline.h).
bool parse_show_moment(const char* text, double& seconds);

// The segment that a moment written "s:N" names, N - 1 (0 to 16); nothing
// for a time in seconds or M:SS and for what is no moment. Under --fit the
// segment starts where the plan cut the music (show/fitted_timeline.h,
// fitted_segment_start), not at its designed start, so the commands keep it.
std::optional<int> moment_segment(const char* text);

// `option`'s value as a time within `range`, a moment of the show (s:N
// too) when `segments`: "" when it is one, else "OPTION takes a time from
// LOW to below HIGH seconds, as seconds or M:SS[, or s:N for segment N (1 to
// 17)], not 'VALUE'".
std::string read_time(std::string_view option, const NumberRange& range, bool segments, const char* value,
                      double& seconds);

// `option`'s value as a whole number within `range`: "" when it is one,
// else "OPTION takes a whole number from LOW to HIGH`otherwise`, not 'VALUE'".
std::string read_whole_number(std::string_view option, const NumberRange& range, const char* value, int& number,
                              std::string_view otherwise = "");

// `option`'s value as a number within `range`: "" when it is one, else
// "OPTION needs a number of LOW or more, not 'VALUE'" (or "from LOW to HIGH").
std::string read_number(std::string_view option, const NumberRange& range, const char* value, double& number);

// --colors' choice, 16 or truecolor: "" when `value` is one of them, else
// what is wrong.
std::string read_colours(const char* value, ColourPath& colours);

// --balance's choice (analysis/auto_level.h): "" when `value` names one,
// else what is wrong; and what it does, for both helps.
std::string read_balance(const char* value, LevelBalance& balance);
inline constexpr std::string_view level_balance_help =
    "the balance between the low and the high notes the picture reads: designed, the default, brings each "
    "to the level the show was designed for, so that any music lights it as its own soundtrack does; music "
    "keeps the music's own balance, one gain for all, so that the colours follow its timbre";

// --calm (show/frame_cycle.h, CalmLight), for both helps.
inline constexpr std::string_view calm_help =
    "the calm show, for people sensitive to flashing light: the light of large areas changes slowly, so the "
    "picture stays under the photosensitivity guidelines' flash thresholds; the music still moves it, slower "
    "and softer";

}  // namespace vexmorine
