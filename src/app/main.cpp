// vexmorine: parse the command line, pick the front end, run it.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/live_show.h"
#include "app/render_command.h"

namespace {

constexpr const char* usage =
    "usage: vexmorine [--music PATH] [--colors 16|truecolor]\n"
    "       vexmorine render --script FILE --cells OUT [--ansi OUT [--colors 16|truecolor]]\n"
    "       vexmorine render --music FILE --fps N [--from SECONDS] [--to SECONDS]\n"
    "                        --cells OUT [--ansi OUT [--colors 16|truecolor]]\n"
    "\n"
    "Without a command, plays the show in this terminal: 471 seconds of effects\n"
    "driven by the music, 80 by 50 cells; Esc ends it. The music (Ogg Vorbis) is\n"
    "the file given with --music, else Vertige_des_pixels.ogg in the working\n"
    "directory, else the stand-in soundtrack that comes with the program; a line\n"
    "names it before the show starts.\n"
    "\n"
    "  --music PATH         the music to play\n"
    "  --colors 16|truecolor\n"
    "                       the 16 ANSI colours, or 24-bit colour with the classic\n"
    "                       console palette (default: truecolor when COLORTERM says\n"
    "                       truecolor or 24bit)\n"
    "  --help, --version\n"
    "\n"
    "render: renders frames headless, reproducibly, into files.\n"
    "  --script FILE        one frame per line: show_time, then the spectrum values\n"
    "                       of bins 0 to 10; blank lines and '#' lines are skipped\n"
    "  --music FILE --fps N frames at k / N seconds, with the spectrum of the music\n"
    "                       as heard at that moment; --from and --to choose which\n"
    "                       frames are written (earlier ones are still rendered)\n"
    "  --cells OUT          per frame 4000 characters (code page 850), then 4000\n"
    "                       16-bit little-endian console attributes\n"
    "  --ansi OUT           the frames as ANSI colour text, shown by cat (24-bit\n"
    "                       colour unless --colors 16)\n"
    "\n"
    "Exit status: 0 when the show ends or Esc is pressed, 128 + N after signal N,\n"
    "1 on an error, 2 on bad arguments.\n";

int usage_error(const char* message, const char* argument) {
  std::fprintf(stderr, "vexmorine: %s%s\n%s", message, argument, usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "render") == 0) {
    return vexmorine::run_render_command(argc - 1, argv + 1);
  }
  vexmorine::LiveShowOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (option == "--version") {
      std::puts("vexmorine 1.0.0");
      return 0;
    }
    if (option != "--music" && option != "--colors") {
      return usage_error("unknown option ", argv[i]);
    }
    if (i + 1 >= argc) {
      return usage_error("missing value after ", argv[i]);
    }
    const std::string value = argv[++i];
    if (option == "--music") {
      options.music_path = value;
    } else if (value == "16" || value == "truecolor") {
      options.colors = value;
    } else {
      return usage_error("--colors takes 16 or truecolor, not ", argv[i]);
    }
  }
  return vexmorine::run_live_show(options);
}
