// vexmorine: parse the command line, pick the front end, run it.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/live_show.h"
#include "app/render_command.h"

namespace {

constexpr const char* usage =
    "usage: vexmorine [--music PATH] [--colors 16|truecolor]\n"
    "       vexmorine render (--script FILE | --music FILE --fps N) OUTPUTS...\n"
    "\n"
    "Without a command, plays the show in this terminal: 471 seconds of effects\n"
    "driven by the music, 80 by 50 cells; Esc ends it. The music is\n"
    "Vertige_des_pixels.ogg in the working directory unless --music names another\n"
    "Ogg Vorbis file; without it the show runs silent (and black).\n"
    "\n"
    "  --music PATH         the music to play\n"
    "  --colors 16|truecolor\n"
    "                       the 16 ANSI colours, or 24-bit colour with the classic\n"
    "                       console palette (default: truecolor when COLORTERM says\n"
    "                       truecolor or 24bit)\n"
    "  --help, --version\n"
    "\n"
    "render: renders frames headless, reproducibly, into files: --cells, --ansi,\n"
    "  --video (H.264 .mp4/.mkv, with the music), --png, --asciicast;\n"
    "  `vexmorine render --help` explains its options.\n"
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
