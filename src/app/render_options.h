#pragma once
// The command line of `vexmorine render`, read into RenderOptions.
//
// Limits, checked here before anything is opened:
//   --fps      from min_render_fps to max_render_fps frames per second
//   --from/--to  seconds, 0 or more, --from not after --to
//   --gain     dB from -60 to 60, as for the show (with --music only)
//   --colors   16 or truecolor, only with --ansi
//   --cell-width  1 or 2 terminal columns per cell, only with --ansi (a
//              recording has no terminal to measure, so no auto)
// Numbers are read as strtod reads them, and must be finite: 1e-320 is a
// number (rounded to the nearest double), 1e999 and "inf" are not.
//
// Pure code: no I/O; the caller prints the messages.
#include <optional>
#include <string>

#include "platform/cell_encoder.h"

namespace vexmorine {

inline constexpr double min_render_fps = 0.01;
inline constexpr double max_render_fps = 1000;

inline constexpr const char* program_version = "vexmorine 1.0.0";

// The three lines of the synopsis, and the whole help of `render --help`.
extern const char* const render_synopsis;
extern const char* const render_usage;

struct RenderOptions {
  std::string script, music, cells, ansi;
  ColourPath colours = ColourPath::truecolor;
  int cell_width = 1;  // terminal columns per cell in --ansi
  std::optional<double> fps, from, to, gain_db;
};

struct RenderRequest {
  enum class Action { render, help, version, usage_error };
  Action action = Action::render;
  RenderOptions options;
  std::string message;  // for usage_error: what is wrong, without the usage
};

// argv[0] is "render"; the options follow.
RenderRequest parse_render_options(int argc, const char* const* argv);

// A whole argument as a finite number, subnormals included.
bool parse_finite_number(const char* text, double& value);

}  // namespace vexmorine
