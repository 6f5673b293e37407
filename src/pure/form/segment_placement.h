#pragma once
// Where the show's segments fall on a track (--fit): the cuts between
// segments on the track's own changes, the last segment ending at the
// track's end.
//
// Given the designed ends of the segments (the last one the show's length)
// and the track's form (track_form.h), the 16 cuts are chosen at once, by a
// dynamic programme over candidate times (Viterbi over cut number x
// candidate), maximising
//
//   score = sum over cuts on a boundary of boundary_weight x strength
//         + sum over cuts on a beat     of beat_weight x strength
//         - sum over segments s of (ln(fitted length_s / scaled length_s))^2
//
// where a segment's scaled length is its designed length x track length /
// the show's length (where it would fall if the show were only stretched).
// The candidates are every boundary of strength boundary_floor or more,
// every beat, each cut's scaled time, and a grid every
// max(grid_seconds, length / grid_points) s; a segment lasts `shortest` s
// or more, and at most longest_stretch times its scaled length (or 4
// `shortest`). Units: the departure term is in squared natural-log ratios
// (a segment fitted at twice or half its scaled length costs 0.48), the
// strengths are 0 to 1.
//
// How the weights were chosen: a strong boundary must win over the
// proportions wherever it lies. Putting a cut in the middle of the longest
// scaled segment (50.77 s of 471) costs about 0.9 when one cut moves, less
// when the programme spreads the move over the segments around it. The
// joins of medleys of eight pieces (four corpora, hard and crossfaded)
// measure 0.2 to 1, most of them 0.25 to 0.6, so a boundary of 0.2 must
// pay more than that: boundary_weight x 0.2 = 1.2. Under boundary_floor a
// novelty peak is the music's texture, not a change. A beat is worth a
// small move only: beat_weight x 1 pays for moving a cut about 1.5 s
// between two 20 s segments, as the snapping of the first placement did.
// Every strong boundary gets a cut unless two lie closer than `shortest`,
// or there are more strong boundaries than cuts.
//
// `shortest` is 3 s, or on a short track (under 3 minutes) 0.9 times its
// shortest scaled segment when that is less, never under
// fewest_segment_seconds. A track shorter than segment_count x
// fewest_segment_seconds is too short for every segment: it gets the
// finale alone (every other cut at 0), see finale_only_below(). The same
// form always gives the same cuts.
#include <span>
#include <vector>

#include "form/track_form.h"

namespace vexmorine {

inline constexpr double boundary_floor = 0.2;
inline constexpr double boundary_weight = 6.0;
inline constexpr double beat_weight = 0.05;
inline constexpr double grid_seconds = 0.5;
inline constexpr int grid_points = 1000;
inline constexpr double longest_stretch = 4.0;
inline constexpr double shortest_segment_seconds = 3.0;
inline constexpr double short_track_share = 0.9;
inline constexpr double fewest_segment_seconds = 1.0;

// The length (seconds) under which a track of `segments` segments gets the
// finale alone.
constexpr double finale_only_below(int segments) { return segments * fewest_segment_seconds; }

// designed_ends: each segment's designed end, increasing; the last is the
// show's length. Returns designed_ends.size() + 1 cuts: 0, the start of
// each later segment, then form.length.
std::vector<double> place_segments(const TrackForm& form, std::span<const double> designed_ends);

}  // namespace vexmorine
