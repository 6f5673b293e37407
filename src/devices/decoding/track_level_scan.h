#pragma once
// The level of a music file (analysis/track_level.h), decoded here: its
// ReplayGain tag when present, otherwise one decoding pass over the
// excerpts that track_level.h lays out.
#include <string>

#include "analysis/track_level.h"

namespace vexmorine {

// The level of the file at `path`. A file that cannot be opened gives
// Source::none and gain 0 dB.
TrackLevel find_track_level(const std::string& path);

}  // namespace vexmorine
