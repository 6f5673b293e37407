#pragma once
// The show fitted to a list of tracks (--fit): each track gets the whole
// show, its 17 segments in their order between cuts placed on the track's
// own changes (form/segment_placement.h), the finale ending as the track
// ends. The tracks play back to back; the playback time runs from the first
// track's start.
//
// Time inside a segment: a segment's scene time starts at its designed start
// (timeline.h) when its cut is reached and runs at the designed speed, so
// its motion looks as designed. A segment fitted shorter than designed is
// left before its designed end; one fitted longer runs on past it at the
// same speed. Every scene is a periodic function of the scene time (sines
// and rotations of it, nothing that ramps), so past its designed end a
// segment keeps drawing what it draws, in the same ranges; the beat level
// and the afterglow carry over at every cut as they do in the designed show.
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "show/timeline.h"

namespace vexmorine {

struct FittedTrack {
  // Where the track starts in the playback, in seconds.
  double start = 0;
  // In seconds of the track: cuts[0] = 0, cuts[s] the start of segment s,
  // cuts[segment_count] the track's length; non-decreasing.
  std::array<double, segment_count + 1> cuts{};

  double length() const { return cuts[segment_count]; }
};

// What draws the frame at a playback time.
struct FittedMoment {
  int track = 0;          // index into the list
  int segment = 0;        // 0 to 16
  double scene_time = 0;  // the show time its scenes are given
  bool over = false;      // at or past the last track's end: this frame is the last
};

// The moment at `playback_time` of the fitted tracks (at least one). Its
// track and segment are those whose span holds `deciding_time` (the first
// for an earlier time), its scene time is segment_start(segment) +
// (playback_time - the track's start - the segment's cut). The show decides
// with the time of the frame before, as the designed timeline does: the
// frame that first reaches a cut still shows the segment before it.
FittedMoment fitted_moment(std::span<const FittedTrack> tracks, double playback_time, double deciding_time);
inline FittedMoment fitted_moment(std::span<const FittedTrack> tracks, double playback_time) {
  return fitted_moment(tracks, playback_time, playback_time);
}

// Each segment's designed end (timeline.h), in order: what the placement
// of the cuts starts from.
std::array<double, segment_count> designed_ends();

// The track that starts at `start` in the playback, cut at `cuts`
// (segment_count + 1 times, as FittedTrack::cuts).
FittedTrack fitted_track(double start, std::span<const double> cuts);

// Whether the track was too short for every segment and got the finale
// alone (form/segment_placement.h): every cut before the last at 0.
bool finale_alone(const FittedTrack& track);
// The line that says so, for the notes after the show and the plan.
std::string finale_alone_note(const FittedTrack& track);

// The cuts of one track found by `find_cuts` (segment_count + 1 times from 0
// to its length, or nothing with the reason).
using FindCuts = std::function<std::optional<std::vector<double>>(const std::string& track, std::string& reason)>;

// The show fitted to `tracks`, back to back from 0, each cut by `find_cuts`.
// A track it cannot cut is left out, with a note in `notes`, as the music's
// player leaves out a track it cannot play; one that gets the finale alone
// gets a note too; `fitted_paths` names each one
// kept, in order.
std::vector<FittedTrack> fit_tracks(const std::vector<std::string>& tracks, const FindCuts& find_cuts,
                                    std::vector<std::string>& fitted_paths, std::vector<std::string>& notes);

// A cut of the fitted show, where a jump lands.
struct FittedCut {
  int track = 0;
  int segment = 0;  // the segment that starts there, 0 to 16
  double time = 0;  // in the playback, seconds
};

// The start of the segment `step` segments on (+1 the next, -1 the one
// before) from the one that holds `playback_time`, across the tracks: never
// before the first track's first; nothing past the last track's finale.
std::optional<FittedCut> fitted_jump(std::span<const FittedTrack> tracks, double playback_time, int step);

// Where the fitted show ends: the last track's end, in seconds of the
// playback; one round of the music under --loop.
double fitted_length(std::span<const FittedTrack> tracks);

// Where `s:N` lands in the fitted show, `segment` being N - 1 (0 to 16):
// the start of that segment in the first track, in seconds of the playback,
// as the plan (render --plan) places it. Later tracks have their own
// segments; Right and Left reach them (fitted_jump).
double fitted_segment_start(std::span<const FittedTrack> tracks, int segment);

// The segment boundaries of a show scaled to `length` seconds: each designed
// end times length / show_length. Where every cut would fall without --fit's
// analysis.
std::array<double, segment_count + 1> scaled_cuts(double length);

}  // namespace vexmorine
