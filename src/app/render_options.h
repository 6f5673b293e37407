#pragma once
// The command line of `vexmorine render`, read into RenderOptions.
//
// Limits, checked here before anything is opened:
//   --fps      from min_render_fps to max_render_fps frames per second
//   --from/--to  seconds, 0 or more, --from not after --to
//   --colors   16 or truecolor, only with --ansi or --asciicast
//   --cell-width  1 or 2 terminal columns per cell, only with --ansi or
//              --asciicast (a recording has no terminal to measure, so no
//              auto)
//   --at       0 to 471 s (the show), only with --png, not with --from/--to
//   --scale    1 to 8 (default 2 with --video, else 1; 1 with --quality
//              share); --quality 0 to 51 or "share"; --font and --scale only with --video or --png;
//              --fps with --script only with --video
//   --png      not "-": pictures go to a folder or a file
//   --listen   instead of --script or --music, with --to; --fps default 30;
//              not with --from or --at
// Numbers, --level, --colors, --music and --listen are read as the live show
// reads them (app/command_line.h).
//
// Pure code: no I/O; the caller prints the messages.
#include <string>

#include "headless/render_plan.h"

namespace vexmorine {

// "vexmorine" and the project's version, as --version prints it.
extern const char* const program_version;

// The command's forms as `vexmorine --help` shows them, below the live
// show's: one a line, each indented by seven columns. `render --help` opens
// with the same lines, the first after "usage: ".
extern const char* const render_forms;

// The whole help of `render --help`.
extern const char* const render_usage;


struct RenderRequest {
  enum class Action { render, help, version, usage_error };
  Action action = Action::render;
  RenderOptions options;
  std::string message;  // for usage_error: what is wrong, without the usage
};

// argv[0] is "render"; the options follow.
RenderRequest parse_render_options(int argc, const char* const* argv);

}  // namespace vexmorine
