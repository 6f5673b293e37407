#pragma once
// The command line of `vexmorine render`, read into RenderOptions.
//
// Limits, checked here before anything is opened:
//   --fps      from min_render_fps to max_render_fps frames per second
//   --from/--to  seconds, 0 or more, --from not after --to
//   --colors   16 or truecolor, only with --ansi or --asciicast
//   --cell-width  1 or 2 terminal columns per cell, only with --ansi (a
//              recording has no terminal to measure, so no auto)
//   --at       0 to 471 s (the show), only with --png, not with --from/--to
//   --scale    1 to 8; --quality 0 to 51; --font and --scale only with
//              --video or --png; --fps with --script only with --video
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

inline constexpr double show_end_seconds = 471;
inline constexpr int max_picture_scale = 8;
// x264's constant rate factor of --video: chosen by looking at frames of the
// show (see README); the whole show with music stays well under 30 MB.
inline constexpr int default_video_quality = 40;
// The frame rate of a video rendered from a script.
inline constexpr double default_script_video_fps = 30;

inline constexpr const char* program_version = "vexmorine 1.0.0";

// The three lines of the synopsis, and the whole help of `render --help`.
extern const char* const render_synopsis;
extern const char* const render_usage;

struct RenderOptions {
  std::string script, music, cells, ansi;
  std::string video, png, asciicast;
  std::string font = "8x8";
  int scale = 1;
  int quality = default_video_quality;
  ColourPath colours = ColourPath::truecolor;
  int cell_width = 1;  // terminal columns per cell in --ansi
  std::optional<double> fps, from, to, at;
  std::optional<int> level;  // the knob of the automatic level (audio/auto_level.h)
  bool timings = false;      // print where the time went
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
