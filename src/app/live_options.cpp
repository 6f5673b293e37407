#include "app/live_options.h"

#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/render_options.h"
#include "show/timeline.h"

namespace vexmorine {

namespace {

// The live show's forms; the render command's follow them.
constexpr const char* live_forms =
    "usage: vexmorine [--music PATH... | --listen [SOURCE]] [--loop] [--level N]\n"
    "                 [--start SECONDS|s:N]\n"
    "                 [--colors 16|truecolor] [--cell-width 1|2|auto] [--max-fps N]\n"
    "       vexmorine --list-sources\n";

// Below the forms: what the show does, its keys and its options.
constexpr const char* live_details =
    "\n"
    "Without a command, plays the show in this terminal: 471 seconds of effects\n"
    "driven by the music, 80 by 50 cells; Esc or q ends it. A terminal smaller than\n"
    "the picture is told so first: Enter starts the show anyway, Esc quits, and\n"
    "the show starts by itself once the terminal fits. The music is what\n"
    "--music names, else Vertige_des_pixels.ogg in the working directory, else\n"
    "the stand-in soundtrack that comes with the program; a line names it\n"
    "before the show starts.\n"
    "\n"
    "Keys during the show: Space pauses and resumes the picture and the music;\n"
    "Right and Left jump to the start of the next and the previous of the 17\n"
    "segments, the music with them; Up and Down step the level (as --level);\n"
    "q or Esc ends the show. A line beside the picture answers each key for\n"
    "about 2 s where the terminal has a row or column to spare.\n"
    "\n"
    "  --music PATH...      the music to play: one or more files in any common\n"
    "                       format (Ogg Vorbis, Opus, MP3, FLAC, WAV, AAC/M4A...),\n"
    "                       folders (their audio files in natural name order)\n"
    "                       and .m3u/.m3u8 playlists (entries relative to the\n"
    "                       list's folder). They play back to back, and over\n"
    "                       again until the show ends. A path that is missing,\n"
    "                       unreadable or not audio is an error before the show;\n"
    "                       a folder's or playlist's track that cannot play is\n"
    "                       skipped, with a note after the show\n"
    "  --start SECONDS|s:N  start the show, and the music with it, that many\n"
    "                       seconds in (0 to below 471), or at the start of\n"
    "                       segment N (1 to 17)\n"
    "  --listen [SOURCE]    follow whatever the computer plays instead of playing\n"
    "                       music: the show listens to SOURCE, by default the\n"
    "                       monitor of the default output of the sound server\n"
    "                       (PulseAudio, or PipeWire through its PulseAudio\n"
    "                       server), else its default capture device. Nothing\n"
    "                       is played; the show repeats until Esc; silence is\n"
    "                       black. Without a sound server or a source it is an\n"
    "                       error before the show; a source lost during the show\n"
    "                       fades to black and ends it (exit status 1)\n"
    "  --list-sources       the sources --listen takes, numbered; SOURCE is a\n"
    "                       number, a name, or part of a name from this list\n"
    "  --loop               play the show again from its start after 471 s, the\n"
    "                       music going on, until Esc\n"
    "  --level N            how much light the music gives the picture, 1 to 10\n"
    "                       (default 10): each step up gives a picture at least as\n"
    "                       bright; 10 is the brightest the colours allow, 1 the\n"
    "                       calmest. The level follows the music: quiet passages\n"
    "                       come up within about 3 s, loud ones come down within\n"
    "                       1.5 s, and silence (below -60 dBFS) stays black\n"
    "  --colors 16|truecolor\n"
    "                       the 16 ANSI colours, or 24-bit colour with the classic\n"
    "                       console palette (default: truecolor when COLORTERM says\n"
    "                       truecolor or 24bit)\n"
    "  --cell-width 1|2|auto\n"
    "                       terminal columns per cell of the picture: 2 shows it in\n"
    "                       its true proportions (160 x 50); auto, the default,\n"
    "                       takes 2 whenever the terminal has 160 x 50 or more\n"
    "  --max-fps N          at most N frames a second (1 to 1000), to spare the\n"
    "                       processor and the terminal (default: as many as the\n"
    "                       machine draws)\n"
    "  --help, --version\n"
    "\n"
    "render: renders frames headless, reproducibly, into files; its OUTPUTS and\n"
    "options are in 'vexmorine render --help'.\n"
    "\n"
    "Exit status: 0 when the show ends or Esc is pressed, 128 + N after signal N,\n"
    "1 on an error, 2 on bad arguments.\n";

LiveRequest usage_error(std::string message) { return {LiveRequest::Action::usage_error, {}, std::move(message)}; }

// 1..1000, or 0 when the text is not such a whole number.
int parse_max_fps(std::string_view text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  const int value = std::stoi(std::string(text));
  return value <= 1000 ? value : 0;
}

// The value of an option that takes one: "" when it is one the option
// takes, else what is wrong.
std::string read_value(std::string_view option, const char* value, LiveShowOptions& options) {
  const std::string_view text = value;
  if (option == "--level") return read_level(value, options.level);
  if (option == "--colors") {
    // The show keeps the text, "" standing for no choice (COLORTERM decides).
    ColourPath colours{};
    std::string message = read_colours(value, colours);
    if (message.empty()) options.colors = value;
    return message;
  }
  if (option == "--start") {
    if (parse_show_moment(value, options.start) && options.start < show_length) return "";
    return "--start takes seconds from 0 to below 471, or s:N for segment N (1 to 17), not " + quoted(value);
  }
  if (option == "--cell-width") {
    if (text != "1" && text != "2" && text != "auto") return "--cell-width takes 1, 2 or auto, not " + quoted(value);
    options.cell_width = text == "auto" ? 0 : value[0] - '0';
    return "";
  }
  options.max_fps = parse_max_fps(text);
  if (options.max_fps != 0) return "";
  return "--max-fps takes a whole number from 1 to 1000, not " + quoted(value);
}

}  // namespace

std::string live_usage() { return std::string(live_forms) + render_forms + live_details; }

LiveRequest parse_live_options(int argc, const char* const* argv) {
  LiveRequest request;
  LiveShowOptions& options = request.options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") return LiveRequest{LiveRequest::Action::help, {}, {}};
    if (option == "--version") return LiveRequest{LiveRequest::Action::version, {}, {}};
    if (option == "--list-sources") return LiveRequest{LiveRequest::Action::list_sources, {}, {}};
    if (option == "--loop") {
      options.loop = true;
    } else if (option == "--listen") {
      options.listen = read_listen_source(argc, argv, i);
    } else if (option != "--music" && option != "--colors" && option != "--max-fps" && option != "--cell-width" &&
               option != "--level" && option != "--start") {
      return usage_error(unknown_option_message(option));
    } else if (i + 1 >= argc) {
      return usage_error(missing_value_message(option));
    } else if (option == "--music") {
      read_music_paths(argc, argv, i, options.music_paths);
    } else if (std::string message = read_value(option, argv[++i], options); !message.empty()) {
      return usage_error(std::move(message));
    }
  }
  if (options.listen && !options.music_paths.empty()) {
    return usage_error("--listen follows a sound source and --music plays files: give one of them");
  }
  return request;
}

}  // namespace vexmorine
