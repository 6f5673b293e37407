#pragma once
// The form of a music file (form/track_form.h), decoded here: the scan that
// --fit runs on each track before its first frame.
//
// A track of up to `whole_scan_seconds` (or of unknown length) is decoded
// whole at its own rate, a block at a time, never held in memory: its
// length is then its decoded length, to the sample. A longer one is read in
// excerpts of `excerpt_seconds` around each place a cut would fall if the
// show were scaled to it (form/segment_placement.h), each from the exact
// time seek() goes to, so the scan costs the same for an hour as for 12
// minutes; its length is then the one the container states.
// Deterministic: the same file gives the same form.
#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "form/track_form.h"

namespace vexmorine {

inline constexpr double whole_scan_seconds = 720;
inline constexpr double excerpt_seconds = 40;

// The form of the track at `path`. `cut_fractions`: where each cut would
// fall, as a fraction of the track's length (a designed end over the show's
// length); they place a long track's excerpts. Nothing, with `reason`, when
// the file cannot be decoded. While `stop` (when given) is set, the scan
// ends at once and its result means nothing (music_stream.h).
std::optional<TrackForm> find_track_form(const std::string& path, std::span<const double> cut_fractions,
                                         std::string& reason, const std::atomic<bool>* stop = nullptr);

// The cuts of the show on the track at `path` (form/segment_placement.h):
// designed_ends.size() + 1 times in seconds of the track, from 0 to its
// length. Nothing, with `reason`, when the file cannot be decoded.
std::optional<std::vector<double>> find_track_cuts(const std::string& path, std::span<const double> designed_ends,
                                                   std::string& reason, const std::atomic<bool>* stop = nullptr);

}  // namespace vexmorine
