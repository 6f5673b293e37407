#pragma once
// What `vexmorine render` is asked to do, as its command line reads it
// (app/render_options.h), and the limits and defaults of its values: the
// plan that the headless front end's sinks and the render run from.
#include <optional>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "console/console_picture.h"
#include "terminal_codec/cell_encoder.h"

namespace vexmorine {

inline constexpr double min_render_fps = 0.01;
inline constexpr double max_render_fps = 1000;

inline constexpr int max_picture_scale = 8;
// x264's constant rate factor runs from 0 (lossless) to this.
inline constexpr int max_video_quality = 51;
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
// The frame rate of the frames before a still (--at) from music.
inline constexpr double default_still_fps = 30;
// The frame rate of a video rendered from a script.
inline constexpr double default_script_video_fps = 30;

// --check VIDEO: the grid of blocks each frame is averaged over, in linear
// light, for the flash analyser: twice the console's cells each way (its 80
// x 50 cells at the 8 x 8 font's proportions), so a flash is seen at the
// detail the show's own check sees it, whatever the video's size.
inline constexpr int video_check_columns = 2 * screen_columns;  // 160
inline constexpr int video_check_rows = 2 * screen_rows;        // 100

struct RenderOptions {
  std::string script, cells, ansi;
  // --music: files, folders and playlists (decoding/music_list.h), in order.
  std::vector<std::string> music;
  std::string video, png, asciicast;
  std::string font = "8x8";
  int scale = 1;
  int quality = default_video_quality;
  std::string video_preset = default_video_preset;  // x264's speed preset
  ColourPath colours = ColourPath::truecolor;
  int cell_width = 1;  // terminal columns per cell in --ansi and --asciicast
  std::optional<double> fps, from, to, at;
  // The segment (0 to 16) that --from, --to or --at named as s:N; the time
  // above is its designed start, which --fit moves to the fitted cut.
  std::optional<int> from_segment, to_segment, at_segment;
  // --listen [SOURCE]: "" for the default source (music/capture_source.h).
  std::optional<std::string> listen;
  std::optional<int> level;             // the knob of the automatic level (analysis/auto_level.h)
  std::optional<LevelBalance> balance;  // the balance between the bins it gives
  bool timings = false;                 // print where the time went
  bool force = false;                   // replace read-only outputs
  bool calm = false;                    // --calm: the light changes slowly (show/frame_cycle.h, CalmLight)
  bool fit = false;                     // --fit: each track gets the whole show, cut on its own changes
  bool plan = false;                    // --plan: print where --fit puts the segments, render nothing
  bool check_flashes = false;           // --check-flashes: the flash check's verdict, no picture
  std::string flash_csv;                // --flash-csv: the flash check's seconds, "" for none
  std::string check;                    // --check VIDEO: a video file's flash check, nothing rendered
};

}  // namespace vexmorine
