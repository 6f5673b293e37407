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
#include <optional>
#include <string>
#include <vector>

#include "platform/cell_encoder.h"

namespace vexmorine {

inline constexpr double min_render_fps = 0.01;
inline constexpr double max_render_fps = 1000;

inline constexpr int max_picture_scale = 8;
// --video's defaults, chosen by comparing decoded frames with --png of the
// same frames at the same scale (README, "Sharing the show"). H.264 in 4:2:0
// keeps colour at half resolution, so the glyphs' one-pixel dots lose their
// colour at scale 1; at scale 2 every picture pixel is a 2 x 2 block, which
// 4:2:0 keeps whole. The fastest x264 preset keeps a render at several
// times real time on two cores at that size.
inline constexpr int default_video_scale = 2;
inline constexpr int default_video_quality = 22;
inline constexpr const char* default_video_preset = "ultrafast";
// --quality share: a file about 30 times smaller, for places with size
// limits, at the cost of the smear of scale 1.
inline constexpr int share_video_scale = 1;
inline constexpr int share_video_quality = 40;
inline constexpr const char* share_video_preset = "veryfast";
// The frame rate of a render from a sound source.
inline constexpr double default_listen_fps = 30;
// The frame rate of a video rendered from a script.
inline constexpr double default_script_video_fps = 30;

// "vexmorine" and the project's version, as --version prints it.
extern const char* const program_version;

// The command's forms as `vexmorine --help` shows them, below the live
// show's: one a line, each indented by seven columns. `render --help` opens
// with the same lines, the first after "usage: ".
extern const char* const render_forms;

// The whole help of `render --help`.
extern const char* const render_usage;

struct RenderOptions {
  std::string script, cells, ansi;
  // --music: files, folders and playlists (app/music_list.h), in order.
  std::vector<std::string> music;
  std::string video, png, asciicast;
  std::string font = "8x8";
  int scale = 1;
  int quality = default_video_quality;
  std::string video_preset = default_video_preset;  // x264's speed preset
  ColourPath colours = ColourPath::truecolor;
  int cell_width = 1;  // terminal columns per cell in --ansi and --asciicast
  std::optional<double> fps, from, to, at;
  // --listen [SOURCE]: "" for the default source (audio/capture_source.h).
  std::optional<std::string> listen;
  std::optional<int> level;  // the knob of the automatic level (audio/auto_level.h)
  bool timings = false;      // print where the time went
  bool force = false;        // replace read-only outputs
};

struct RenderRequest {
  enum class Action { render, help, version, usage_error };
  Action action = Action::render;
  RenderOptions options;
  std::string message;  // for usage_error: what is wrong, without the usage
};

// argv[0] is "render"; the options follow.
RenderRequest parse_render_options(int argc, const char* const* argv);

}  // namespace vexmorine
