#pragma once
// vexmorine_flash_check: whether a rendered show flashes, by the flash
// analyser (flash/flash_analyser.h), for the cells file that
// `vexmorine render ... --cells FILE` writes: per frame 4000 characters,
// then 4000 little-endian 16-bit attributes (12000 bytes).
//
//   vexmorine_flash_check --cells FILE [--fps N] [--from SECONDS|M:SS] [--font 8x8|8x16|FILE] [--csv OUT]
//   vexmorine_flash_check --help
//
// --fps     the frames' rate, as given to render (a whole number, 1 to 1000;
//           default 30)
// --from    the show time of the first frame, as given to render --from
//           (default 0): times and segments are the show's
// --font    the font whose glyphs' ink weighs each cell's colours, as
//           render --png and --video draw them (default 8x8)
// --csv     one line per second, as render --flash-csv writes it
//           (flash/flash_report.h), times from --from
//
// Prints, for luminance and red apart, the seconds over the threshold, the
// extended failures, the worst second (m:ss) with its transitions and the
// share of frames failing; then, per segment of the show, the seconds over
// the threshold and the share of frames failing (a second counts in the
// segment where it starts); last the render's verdict line ("flashes: ...").
// Exit status 0 when nothing fails, 1 when something does, 2 on bad
// arguments or files.
//
// parse -> plan -> run: the parser and the text are pure; run_flash_check
// reads the files.
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "console/console_picture.h"
#include "flash/flash_analyser.h"

namespace vexmorine::flash_check {

inline constexpr int bytes_per_frame = 3 * screen_cells;  // the characters, then 2 bytes an attribute
inline constexpr int default_fps = 30;
inline constexpr int highest_fps = 1000;

struct Plan {
  std::string cells;
  std::string csv;  // empty: none
  int fps = default_fps;
  double from = 0.0;  // seconds
  std::string font = "8x8";
  bool help = false;  // --help or -h: the usage, and nothing else
};

// The plan the arguments (without the program's name) give; false with a
// one-line reason.
bool parse_arguments(std::span<const std::string_view> arguments, Plan& plan, std::string& error);

std::string usage();

// The summary's lines, luminance and red apart.
std::string summary_text(const FlashSummary& summary, double from);

// Reads the plan's files and prints the verdict to `out`; the exit status.
int run_flash_check(const Plan& plan, std::ostream& out, std::ostream& errors);

}  // namespace vexmorine::flash_check
