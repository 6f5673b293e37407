// Prints where the automatic level starts for a music file: the start gain in
// dB that `vexmorine render --music FILE` gives its level (the track's
// ReplayGain tag or its scan, else the typical gain of mastered music), to
// the last bit (%.17g reads back as the same double). The web page, which
// cannot decode as the native build does, reads it for its stand-in.
//
//   vexmorine_start_gain FILE
#include <cstdio>

#include "analysis/auto_level.h"
#include "decoding/track_level_scan.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexmorine_start_gain FILE\n");
    return 2;
  }
  const vexmorine::TrackLevel level = vexmorine::find_track_level(argv[1]);
  if (level.source == vexmorine::TrackLevel::Source::none) {
    std::fprintf(stderr, "vexmorine_start_gain: %s: no level (unreadable or silent)\n", argv[1]);
  }
  std::printf("%.17g\n", vexmorine::level_start_for(level, vexmorine::default_level_knob).gain_db);
  return 0;
}
