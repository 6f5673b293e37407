#include "app/render_options.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "capture/video_writer.h"
#include "show/timeline.h"

namespace vexmorine {

// The command's forms, as both helps show them: the first line after `lead`
// ("usage: ", or an indent as wide below the live show's forms), the others
// indented to match.
#define VEXMORINE_RENDER_FORMS(lead)                                                                       \
  lead "vexmorine render --script FILE [--fps N] OUTPUTS\n"                                                \
       "       vexmorine render --music PATH... --fps N [--from SECONDS|s:N] [--to SECONDS] [--level N]\n" \
       "                        OUTPUTS\n"                                                                 \
       "       vexmorine render --listen [SOURCE] --to SECONDS [--fps N] [--level N] OUTPUTS\n"

const char* const program_version = "vexmorine " VEXMORINE_VERSION;

const char* const render_forms = VEXMORINE_RENDER_FORMS("       ");

const char* const render_usage = VEXMORINE_RENDER_FORMS("usage: ")
    "OUTPUTS, any of: --cells OUT  --ansi OUT  --video OUT.mp4|OUT.mkv  --png DIR\n"
    "                 --png FILE --at SECONDS  --asciicast OUT.cast\n"
    "ANSI OPTIONS: --colors 16|truecolor, --cell-width 1|2\n"
    "PICTURE OPTIONS: --font 8x8|8x16|PSF, --scale K, --quality CRF\n"
    "\n"
    "  --script FILE   one frame per line: show_time, then the spectrum values of\n"
    "                  bins 0 to 10; blank lines and '#' lines are skipped. Times\n"
    "                  start at 0 and never go back (a negative time is an error);\n"
    "                  a time at or past the end of the show (471 s) ends it;\n"
    "                  spectrum values are clamped to 0..1; lines are at most 4096\n"
    "                  bytes. The script is read as it is rendered; '-' is\n"
    "                  standard input.\n"
    "  --level N       with --music: how much light the music gives the picture,\n"
    "                  1 to 10 (default 10), as for the show\n"
    "  --music PATH... --fps N\n"
    "                  frames at k / N seconds (N from 0.01 to 1000), with the\n"
    "                  spectrum of the music as heard at that moment; --from and\n"
    "                  --to choose which frames are written (default: the whole\n"
    "                  show, 0 to 471 s; --from s:N is the start of segment N,\n"
    "                  1 to 17; earlier frames are still rendered). PATH: music\n"
    "                  files in any common format (Ogg Vorbis, Opus, MP3, FLAC,\n"
    "                  WAV, M4A...), folders (their audio files in natural name\n"
    "                  order) and .m3u/.m3u8 playlists; they play back to back,\n"
    "                  over again until the end of the show\n"
    "  --listen [SOURCE] --to SECONDS\n"
    "                  records the show following a sound source in real time,\n"
    "                  for SECONDS, at --fps frames a second (default 30): the\n"
    "                  monitor of the default output (what the computer plays)\n"
    "                  or the SOURCE that 'vexmorine --list-sources' names or\n"
    "                  numbers; --level N as for the show. The timeline starts\n"
    "                  again after 471 s. A source lost during the recording\n"
    "                  fades to black and ends it: the frames so far are kept,\n"
    "                  with a note, and the exit status is 1. --video carries\n"
    "                  the sound heard\n"
    "  --cells OUT     per frame 4000 characters (code page 850), then 4000 16-bit\n"
    "                  little-endian console attributes\n"
    "  --ansi OUT      the frames as ANSI colour text, shown by cat\n"
    "  --video OUT     an H.264 video (.mp4 or .mkv) of the frames drawn as the\n"
    "                  console drew them; from --music it carries the music of the\n"
    "                  same time range and has one frame per rendered frame; from\n"
    "                  a script it runs at --fps (default 30), each video frame\n"
    "                  showing the last script frame at or before its time\n"
    "  --png DIR       every frame as DIR/frame_NNNNNN.png (NNNNNN: the frame's\n"
    "                  number in the render, from 0); DIR is created if missing\n"
    "  --png FILE --at SECONDS\n"
    "                  one picture: the last frame at or before SECONDS (0 to 471);\n"
    "                  the render stops there\n"
    "  --asciicast OUT an asciicast v2 recording (80 x 50) of the frames as the\n"
    "                  terminal front end sends them, with their times\n"
    "  --font 8x8|8x16|FILE\n"
    "                  the console font of --video and --png: 8x8 (default, square\n"
    "                  cells, 640 x 400) or 8x16 (640 x 800) from Debian's\n"
    "                  console fonts (Uni2-VGA8, Uni2-VGA16), or a PSF file\n"
    "  --scale K       each pixel drawn K x K (1 to 8; default 2 with --video,\n"
    "                  which keeps the colours of the glyphs' dots in H.264,\n"
    "                  else 1)\n"
    "  --quality CRF|share\n"
    "                  x264 constant rate factor of --video, 0 (lossless) to 51\n"
    "                  (default 22, fast to encode; lower is more faithful and\n"
    "                  larger), or share: a file about 30 times smaller for\n"
    "                  size limits (scale 1, rate factor 40), less faithful\n"
    "  --colors 16|truecolor  the colours of --ansi and --asciicast (default\n"
    "                  truecolor)\n"
    "  --cell-width 1|2       terminal columns per cell in --ansi and\n"
    "                         --asciicast (default 1; 2 gives the picture its\n"
    "                         true proportions)\n"
    "  --timings       at the end, print the time spent rendering, drawing and\n"
    "                  encoding\n"
    "  --force         replace outputs that are read-only\n"
    "\n"
    "OUT may be '-' (or /dev/stdout, /dev/fd/N) for the open descriptor. A file\n"
    "is written under OUT.partial and renamed to OUT when every output is\n"
    "complete, keeping the mode of the file it replaces; a device or FIFO is\n"
    "written directly. --png DIR refuses links and non-files named like frames.\n"
    "Pictures are at most 8192 x 8192 pixels. At most 500000 frames are rendered.\n"
    "On a terminal, a render that takes more than a second shows its progress on\n"
    "standard error.\n"
    "Exit status: 0 done, 1 an error (nothing written, unreadable input, a\n"
    "malformed script line), 2 bad arguments.\n";

#undef VEXMORINE_RENDER_FORMS

namespace {

RenderRequest usage_error(std::string message) { return {RenderRequest::Action::usage_error, {}, std::move(message)}; }

// What the scan saw besides the values, for the rules between options.
struct GivenOptions {
  bool colours = false;
  bool cell_width = false;
  bool picture = false;  // --font or --scale
  bool quality = false;
  bool scale = false;
};

// The options whose value is a path, kept as given.
struct PathOption {
  std::string_view name;
  std::string RenderOptions::*path;
};
const PathOption path_options[] = {
    {"--script", &RenderOptions::script}, {"--cells", &RenderOptions::cells},
    {"--ansi", &RenderOptions::ansi},     {"--video", &RenderOptions::video},
    {"--png", &RenderOptions::png},       {"--asciicast", &RenderOptions::asciicast},
};

// The options that take a value besides the paths above and --music.
constexpr std::string_view valued_options[] = {"--colors", "--cell-width", "--level", "--fps",   "--from",
                                               "--to",     "--at",         "--font",  "--scale", "--quality"};

bool takes_value(std::string_view option) {
  return option == "--music" ||
         std::ranges::any_of(valued_options, [&](std::string_view name) { return name == option; }) ||
         std::ranges::any_of(path_options, [&](const PathOption& path) { return path.name == option; });
}

// --font, --scale and --quality: the shape of the pictures.
std::string read_picture_value(std::string_view option, const char* value, RenderOptions& options,
                               GivenOptions& given) {
  const std::string_view text = value;
  if (option == "--font") {
    if (text.empty()) return "--font takes 8x8, 8x16 or a PSF font file";
    options.font = value;
    given.picture = true;
    return "";
  }
  if (option == "--quality" && text == "share") {
    options.quality = share_video_quality;
    options.video_preset = share_video_preset;
    given.quality = true;
    return "";
  }
  const bool scale = option == "--scale";
  const int lowest = scale ? 1 : 0, highest = scale ? max_picture_scale : 51;
  double number = 0;
  if (!parse_finite_number(value, number) || number != std::floor(number) || number < lowest || number > highest) {
    return std::string(option) + " takes a whole number from " + std::to_string(lowest) + " to " +
           std::to_string(highest) + (scale ? "" : " or share") + ", not " + quoted(value);
  }
  (scale ? options.scale : options.quality) = static_cast<int>(number);
  (scale ? given.scale : given.quality) = true;
  given.picture = given.picture || scale;
  return "";
}

// The value of any option but a path and --music; "" when it is one the
// option takes, else what is wrong.
std::string read_value(std::string_view option, const char* value, RenderOptions& options, GivenOptions& given) {
  const std::string_view text = value;
  if (option == "--font" || option == "--scale" || option == "--quality") {
    return read_picture_value(option, value, options, given);
  }
  if (option == "--colors") {
    if (std::string message = read_colours(value, options.colours); !message.empty()) return message;
    given.colours = true;
  } else if (option == "--level") {
    int level = 0;
    if (std::string message = read_level(value, level); !message.empty()) return message;
    options.level = level;
  } else if (option == "--cell-width") {
    if (text != "1" && text != "2") return "--cell-width takes 1 or 2, not " + quoted(value);
    options.cell_width = value[0] - '0';
    given.cell_width = true;
  } else if (option == "--from") {
    double seconds = 0;
    if (!parse_show_moment(value, seconds)) {
      return "--from takes seconds (0 or more) or s:N, the start of segment N (1 to 17), not " + quoted(value);
    }
    options.from = seconds;
  } else {
    double number = 0;
    if (!parse_finite_number(value, number) || number < 0) {
      return std::string(option) + " needs a number of 0 or more, not " + quoted(value);
    }
    (option == "--fps" ? options.fps : option == "--to" ? options.to : options.at) = number;
  }
  return "";
}

bool fps_in_range(const RenderOptions& options) {
  return !options.fps || (*options.fps >= min_render_fps && *options.fps <= max_render_fps);
}

bool has_text_output(const RenderOptions& options) { return !options.ansi.empty() || !options.asciicast.empty(); }

// A rule between options: the command line breaks it when `broken` holds.
// The first broken rule, in this order, is the one reported.
struct CrossOptionRule {
  bool (*broken)(const RenderOptions&, const GivenOptions&);
  const char* message;
  bool names_video = false;  // the message ends with the --video path
};

using Options = const RenderOptions&;
using Given = const GivenOptions&;
const CrossOptionRule cross_option_rules[] = {
    {[](Options o, Given) { return int{!o.script.empty()} + int{!o.music.empty()} + int{o.listen.has_value()} != 1; },
     "give exactly one of --script, --music and --listen"},
    {[](Options o, Given) {
       return o.cells.empty() && o.ansi.empty() && o.video.empty() && o.png.empty() && o.asciicast.empty();
     },
     "give at least one output: --cells, --ansi, --video, --png or --asciicast"},
    {[](Options o, Given g) { return g.colours && !has_text_output(o); },
     "--colors chooses the colours of --ansi and --asciicast; give one of them too"},
    {[](Options o, Given g) { return g.cell_width && !has_text_output(o); },
     "--cell-width shapes the text of --ansi and --asciicast; give one of them too"},
    {[](Options o, Given g) { return g.picture && o.video.empty() && o.png.empty(); },
     "--font and --scale shape the pictures of --video and --png; give one of them too"},
    {[](Options o, Given g) { return g.quality && o.video.empty(); }, "--quality goes with --video"},
    {[](Options o, Given) {
       VideoContainer container{};
       return !o.video.empty() && !video_container_for(o.video, container);
     },
     "--video names an .mp4 or .mkv file, not ", true},
    {[](Options o, Given) { return o.at && o.png.empty(); },
     "--at SECONDS picks the picture of --png FILE; give --png too"},
    {[](Options o, Given) { return o.at && (o.from || o.to); },
     "--at ends the render at its time: give it without --from and --to"},
    {[](Options o, Given) { return o.at && !(*o.at < show_length); },
     "--at must lie within the show, from 0 to below 471 seconds"},
    {[](Options o, Given) { return !o.script.empty() && (o.from || o.to || o.level); },
     "--from, --to and --level go with --music"},
    {[](Options o, Given) { return !o.script.empty() && o.fps && o.video.empty(); },
     "with --script, --fps sets the frame rate of --video; give --video too"},
    {[](Options o, Given) { return o.listen && !o.to; },
     "--listen records in real time: give its length with --to SECONDS"},
    {[](Options o, Given) { return o.listen && (o.from || o.at); },
     "--from and --at go with --music and --script, not --listen"},
    // The frame rate of --script and --listen: after every other rule of theirs, so one rule serves both.
    {[](Options o, Given) { return (!o.script.empty() || o.listen) && !fps_in_range(o); },
     "--fps must lie between 0.01 and 1000"},
    {[](Options o, Given) { return !o.music.empty() && !o.fps; }, "--music needs --fps N (frames per second)"},
    {[](Options o, Given) { return !o.music.empty() && !fps_in_range(o); },
     "--fps must lie between 0.01 and 1000: more would write gigabytes per second of show, "
     "fewer would put frames far past its end"},
    {[](Options o, Given) { return !o.music.empty() && o.from && o.to && *o.from > *o.to; },
     "--from comes after --to: no frame would be written"},
};

// What the command line leaves out, once it keeps every rule.
void apply_defaults(RenderOptions& options, const GivenOptions& given) {
  if (!given.scale && !options.video.empty()) {
    options.scale = options.video_preset == share_video_preset ? share_video_scale : default_video_scale;
  }
  if (options.listen && !options.fps) options.fps = default_listen_fps;
}

}  // namespace

RenderRequest parse_render_options(int argc, const char* const* argv) {
  RenderRequest request;
  RenderOptions& options = request.options;
  GivenOptions given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h" || option == "--version") {
      request.action = option == "--version" ? RenderRequest::Action::version : RenderRequest::Action::help;
      return request;
    }
    const auto path = std::ranges::find(path_options, option, &PathOption::name);
    if (option == "--timings" || option == "--force") {
      (option == "--force" ? options.force : options.timings) = true;
    } else if (option == "--listen") {
      options.listen = read_listen_source(argc, argv, i);
    } else if (!takes_value(option)) {
      return usage_error(unknown_option_message(option));
    } else if (i + 1 >= argc) {
      return usage_error(missing_value_message(option));
    } else if (option == "--music") {
      read_music_paths(argc, argv, i, options.music);
    } else if (path != std::end(path_options)) {
      if (option == "--png" && std::string_view(argv[i + 1]) == "-") {
        return usage_error("--png names a folder, or a file with --at; standard output cannot hold pictures");
      }
      options.*(path->path) = argv[++i];
    } else if (std::string message = read_value(option, argv[++i], options, given); !message.empty()) {
      return usage_error(std::move(message));
    }
  }
  for (const CrossOptionRule& rule : cross_option_rules) {
    if (rule.broken(options, given)) {
      return usage_error(rule.message + (rule.names_video ? quoted(options.video) : std::string()));
    }
  }
  apply_defaults(options, given);
  return request;
}

}  // namespace vexmorine
