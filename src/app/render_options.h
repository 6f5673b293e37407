#pragma once
// The command line of `vexmorine render`, read through the render's option
// table into RenderOptions. Every option, its value and its limits are in the
// table (render_option_table, app/option_table.h), which the help is written
// from; the rules between options (which go together, which exclude each
// other, the frame rate's range) are checked after the table has read every
// argument, the first broken one reported. Values are checked here, before
// anything is opened.
//
// Pure code: no I/O; the caller prints the messages.
#include <string>

#include "app/option_table.h"
#include "headless/render_plan.h"

namespace vexmorine {

// "vexmorine" and the project's version, as --version prints it.
extern const char* const program_version;

// The command's forms as `vexmorine --help` shows them, below the live
// show's: one a line, each indented by seven columns. `render --help` opens
// with the same lines, the first after "usage: ".
extern const char* const render_forms;

// The whole help of `render --help`.
std::string render_usage();

struct RenderRequest {
  enum class Action { render, help, version, usage_error };
  Action action = Action::render;
  RenderOptions options;
  std::string message;  // for usage_error: what is wrong, without the usage
};

// What the render's options have read: the request, and which options were
// given, for the rules between options.
struct RenderReading {
  RenderRequest request;
  bool colours = false;
  bool cell_width = false;
  bool picture = false;  // --font or --scale
  bool quality = false;
  bool scale = false;
  // --at as typed: within the show unless --fit, which reaches the music's
  // end; known only once every option is read.
  std::string at_text;
};

// The render's options; each takes its value into a RenderReading.
const OptionTable<RenderReading>& render_option_table();

// argv[0] is "render"; the options follow.
RenderRequest parse_render_options(int argc, const char* const* argv);

}  // namespace vexmorine
