// Prints the designed end of each segment of the show, in seconds, one a
// line in order (the last is the show's length), to the last bit (%.17g
// reads back as the same double): the timeline for scripts that measure the
// show, such as bench/form/fit_figures.py, without reading its source.
//
//   vexmorine_segment_ends
#include <cstdio>

#include "show/fitted_timeline.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: vexmorine_segment_ends\n");
    return 2;
  }
  for (const double end : vexmorine::designed_ends()) std::printf("%.17g\n", end);
  return 0;
}
