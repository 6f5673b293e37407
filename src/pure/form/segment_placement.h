#pragma once
// Where the show's segments fall on a track (--fit): the cuts between
// segments on the track's own changes, the last segment ending at the
// track's end.
//
// Given the designed ends of the segments (the last one the show's length)
// and the track's form (track_form.h):
//   1. Each cut's scaled time is its designed time times length / the
//      show's length: where it would fall if the show were only stretched.
//   2. Section boundaries anchor cuts. A dynamic programme chooses which cut
//      goes on which boundary, in order, maximising the sum over the
//      anchored cuts of (boundary strength - anchor_pull x |boundary -
//      scaled time| / the mean segment's length, or longest_pull_scale_seconds
//      when that is shorter), with only boundaries of strength
//      anchor_threshold or more, and with room between two anchors (and the
//      track's ends) for every segment between them to last `shortest` s.
//   3. Every other cut is placed between the anchors around it in the
//      designed proportions (the show stretched piece by piece), then
//      snapped to a beat within snap_reach_seconds (the one with the most
//      strength less half its distance over the reach), as long as every
//      segment still lasts `shortest` s; without a beat there it stays.
// `shortest` is 3 s, or on a short track (under 3 minutes) 0.9 times its
// shortest scaled segment when that is less. The same form always gives the same cuts.
#include <span>
#include <vector>

#include "form/track_form.h"

namespace vexmorine {

inline constexpr double anchor_threshold = 0.2;
inline constexpr double anchor_pull = 0.25;
inline constexpr double longest_pull_scale_seconds = 20;
inline constexpr double snap_reach_seconds = 1.5;
inline constexpr double shortest_segment_seconds = 3.0;
inline constexpr double short_track_share = 0.9;

// designed_ends: each segment's designed end, increasing; the last is the
// show's length. Returns designed_ends.size() + 1 cuts: 0, the start of
// each later segment, then form.length.
std::vector<double> place_segments(const TrackForm& form, std::span<const double> designed_ends);

}  // namespace vexmorine
