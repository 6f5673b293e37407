// vexmorine: read the command line, pick the front end, run it.
#include <cstdio>
#include <cstring>

#include "app/live_command.h"
#include "app/render_command.h"
#include "app/render_options.h"
#include "terminal_show/live_show.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "render") == 0) {
    return vexmorine::run_render_command(argc - 1, argv + 1);
  }
  const vexmorine::LiveRequest request = vexmorine::read_live_command(argc, argv);
  switch (request.action) {
    case vexmorine::LiveRequest::Action::help: std::fputs(vexmorine::live_usage().c_str(), stdout); return 0;
    case vexmorine::LiveRequest::Action::version: std::puts(vexmorine::program_version); return 0;
    case vexmorine::LiveRequest::Action::list_sources: return vexmorine::list_sound_sources();
    case vexmorine::LiveRequest::Action::usage_error:
      // One line: the whole help would push the mistake off the screen.
      std::fprintf(stderr, "vexmorine: %s (see vexmorine --help)\n", request.message.c_str());
      return 2;
    case vexmorine::LiveRequest::Action::show: break;
  }
  return vexmorine::run_live_show(request.options);
}
