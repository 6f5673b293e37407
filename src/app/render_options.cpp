#include "app/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "audio/track_level.h"
#include "show/visible_text.h"

namespace vexmorine {

#define VEXMORINE_RENDER_SYNOPSIS                                                  \
  "usage: vexmorine render --script FILE OUTPUTS\n"                                \
  "       vexmorine render --music FILE --fps N [--from SECONDS] [--to SECONDS]\n" \
  "                        [--gain DB] OUTPUTS\n"                                  \
  "OUTPUTS: --cells OUT and/or --ansi OUT [ANSI OPTIONS]\n"                        \
  "ANSI OPTIONS: --colors 16|truecolor, --cell-width 1|2\n"

const char* const render_synopsis = VEXMORINE_RENDER_SYNOPSIS;
const char* const render_usage = VEXMORINE_RENDER_SYNOPSIS
    "\n"
    "  --script FILE   one frame per line: show_time, then the spectrum values of\n"
    "                  bins 0 to 10; blank lines and '#' lines are skipped. Times\n"
    "                  start at 0 and never go back (a negative time is an error);\n"
    "                  a time at or past the end of the show (471 s) ends it;\n"
    "                  spectrum values are clamped to 0..1; lines are at most 4096\n"
    "                  bytes. The script is read as it is rendered.\n"
    "  --music FILE --fps N\n"
    "                  frames at k / N seconds (N from 0.01 to 1000), with the\n"
    "                  spectrum of the music as heard at that moment; --from and\n"
    "                  --to choose which frames are written; --gain DB (-60 to 60)\n"
    "                  as for the show\n"
    "  --cells OUT     per frame 4000 characters (code page 850), then 4000 16-bit\n"
    "                  little-endian console attributes\n"
    "  --ansi OUT      the frames as ANSI colour text, shown by cat\n"
    "  --colors 16|truecolor  the colours of --ansi (default truecolor)\n"
    "  --cell-width 1|2       terminal columns per cell in --ansi (default 1;\n"
    "                         2 gives the picture its true proportions)\n"
    "\n"
    "OUT may be '-' for standard output. A file is written under OUT.partial and\n"
    "renamed to OUT when complete; a device or FIFO is written directly. At most\n"
    "500000 frames are rendered.\n"
    "Exit status: 0 done, 1 an error (nothing written, unreadable input, a\n"
    "malformed script line), 2 bad arguments.\n";

namespace {

RenderRequest usage_error(std::string message) {
  RenderRequest request;
  request.action = RenderRequest::Action::usage_error;
  request.message = std::move(message);
  return request;
}

std::string quoted(const char* value) {
  std::string text = "'";
  text += visible_text(value);
  text += '\'';
  return text;
}

}  // namespace

bool parse_finite_number(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  // ERANGE with a finite result is an underflow: the rounded value stands.
  return end != text && *end == '\0' && std::isfinite(value);
}

RenderRequest parse_render_options(int argc, const char* const* argv) {
  RenderRequest request;
  RenderOptions& options = request.options;
  bool ansi_options_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      request.action = RenderRequest::Action::help;
      return request;
    }
    if (option == "--version") {
      request.action = RenderRequest::Action::version;
      return request;
    }
    const bool known = option == "--script" || option == "--music" || option == "--cells" || option == "--ansi" ||
                       option == "--colors" || option == "--cell-width" || option == "--gain" || option == "--fps" ||
                       option == "--from" || option == "--to";
    if (!known) {
      return usage_error("unknown option " + quoted(argv[i]));
    }
    if (i + 1 >= argc) {
      return usage_error("missing value after " + std::string(option));
    }
    const char* value = argv[++i];
    const std::string_view text = value;
    if (option == "--script") {
      options.script = value;
    } else if (option == "--music") {
      options.music = value;
    } else if (option == "--cells") {
      options.cells = value;
    } else if (option == "--ansi") {
      options.ansi = value;
    } else if (option == "--colors") {
      if (text != "16" && text != "truecolor") {
        return usage_error("--colors takes 16 or truecolor, not " + quoted(value));
      }
      options.colours = text == "16" ? ColourPath::ansi16 : ColourPath::truecolor;
      ansi_options_given = true;
    } else if (option == "--gain") {
      double gain_db = 0;
      if (!parse_gain_db(value, gain_db)) {
        return usage_error("--gain takes a number of dB from -60 to 60, not " + quoted(value));
      }
      options.gain_db = gain_db;
    } else if (option == "--cell-width") {
      if (text != "1" && text != "2") {
        return usage_error("--cell-width takes 1 or 2, not " + quoted(value));
      }
      options.cell_width = value[0] - '0';
      ansi_options_given = true;
    } else {
      double number = 0;
      if (!parse_finite_number(value, number) || number < 0) {
        return usage_error(std::string(option) + " needs a number of 0 or more, not " + quoted(value));
      }
      (option == "--fps" ? options.fps : option == "--from" ? options.from : options.to) = number;
    }
  }
  if (options.script.empty() == options.music.empty()) {
    return usage_error("give exactly one of --script and --music");
  }
  if (options.cells.empty() && options.ansi.empty()) {
    return usage_error("give --cells OUT and/or --ansi OUT");
  }
  if (ansi_options_given && options.ansi.empty()) {
    return usage_error("--colors and --cell-width shape the text of --ansi; give --ansi OUT too");
  }
  if (!options.script.empty() && (options.fps || options.from || options.to || options.gain_db)) {
    return usage_error("--fps, --from, --to and --gain go with --music");
  }
  if (!options.music.empty()) {
    if (!options.fps) {
      return usage_error("--music needs --fps N (frames per second)");
    }
    if (!(*options.fps >= min_render_fps && *options.fps <= max_render_fps)) {
      return usage_error(
          "--fps must lie between 0.01 and 1000: more would write gigabytes per second of show, "
          "fewer would put frames far past its end");
    }
    if (options.from && options.to && *options.from > *options.to) {
      return usage_error("--from comes after --to: no frame would be written");
    }
  }
  return request;
}

}  // namespace vexmorine
