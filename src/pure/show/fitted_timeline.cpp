/*
 * Maps playback time onto tracks fitted back to back. fit_tracks turns each track's cuts into a
 * FittedTrack that starts where the kept tracks before it end, and fitted_moment, fitted_jump,
 * fitted_length and fitted_segment_start read that list. Track and segment are found by linear
 * scans over starts and cuts. Scene time keeps the designed speed by offsetting from the segment's
 * designed start. scaled_cuts stretches the designed segment ends to another length.
 */
#include "show/fitted_timeline.h"

#include <cstddef>
#include <cstdio>

namespace vexmorine {

FittedMoment fitted_moment(std::span<const FittedTrack> tracks, double playback_time, double deciding_time) {
  FittedMoment moment;
  std::size_t track = 0;
  while (track + 1 < tracks.size() && !(deciding_time < tracks[track + 1].start)) ++track;
  const FittedTrack& fitted = tracks[track];
  int segment = 0;
  while (segment + 1 < segment_count && !(deciding_time - fitted.start < fitted.cuts[segment + 1])) ++segment;
  moment.track = static_cast<int>(track);
  moment.segment = segment;
  // Example: a track starting at 100 s with segment 1 cut at 10 s, at playback 112 s, gives
  // segment_start(1) + 2.
  moment.scene_time = segment_start(segment) + (playback_time - fitted.start - fitted.cuts[segment]);
  const FittedTrack& last = tracks.back();
  // The negated comparison makes over true from the last track's end on, and for a NaN playback
  // time too.
  moment.over = !(playback_time < last.start + last.length());
  return moment;
}

std::array<double, segment_count> designed_ends() {
  std::array<double, segment_count> ends{};
  for (int segment = 0; segment < segment_count; ++segment) ends[segment] = show_segments[segment].end_time;
  return ends;
}

FittedTrack fitted_track(double start, std::span<const double> cuts) {
  FittedTrack track;
  track.start = start;
  // At most segment_count + 1 cuts are copied. A shorter span leaves the remaining cuts at 0, and
  // a longer one is truncated.
  for (std::size_t cut = 0; cut < track.cuts.size() && cut < cuts.size(); ++cut) track.cuts[cut] = cuts[cut];
  return track;
}

std::vector<FittedTrack> fit_tracks(const std::vector<std::string>& tracks, const FindCuts& find_cuts,
                                    std::vector<std::string>& fitted_paths, std::vector<std::string>& notes) {
  std::vector<FittedTrack> fitted;
  double start = 0;
  for (const std::string& track : tracks) {
    std::string reason;
    const std::optional<std::vector<double>> cuts = find_cuts(track, reason);
    // A track is kept only with exactly segment_count + 1 cuts. A dropped track gets no start, so
    // the next kept track takes its place in time.
    if (!cuts || cuts->size() != static_cast<std::size_t>(segment_count + 1)) {
      notes.push_back("left out of the fit: " + reason);
      continue;
    }
    fitted.push_back(fitted_track(start, *cuts));
    fitted_paths.push_back(track);
    if (finale_alone(fitted.back())) notes.push_back(track + ": " + finale_alone_note(fitted.back()));
    // The next track starts where all kept tracks end, so skipped tracks leave no gap.
    start = fitted_length(fitted);
  }
  return fitted;
}

// Cuts are non-decreasing, so cuts[segment_count - 1] == 0 means every earlier cut is 0 as well. A
// zero-length track does not count.
bool finale_alone(const FittedTrack& track) { return track.cuts[segment_count - 1] == 0 && track.length() > 0; }

std::string finale_alone_note(const FittedTrack& track) {
  char line[160];
  std::snprintf(line, sizeof line, "%.3f s is too short for the show's %d segments: fitted with the finale alone",
                track.length(), segment_count);
  return line;
}

std::optional<FittedCut> fitted_jump(std::span<const FittedTrack> tracks, double playback_time, int step) {
  const FittedMoment now = fitted_moment(tracks, playback_time);
  // Segments are numbered across tracks as track * segment_count + segment. For example, track 0,
  // segment 16 with step +1 gives 17, which is track 1, segment 0.
  const long target = static_cast<long>(now.track) * segment_count + now.segment + step;
  if (target >= static_cast<long>(tracks.size()) * segment_count) return std::nullopt;
  FittedCut cut;
  // A target at or below 0 keeps the defaults track 0, segment 0, so a step back never lands
  // before the first track's start.
  if (target > 0) {
    cut.track = static_cast<int>(target / segment_count);
    cut.segment = static_cast<int>(target % segment_count);
  }
  const FittedTrack& track = tracks[static_cast<std::size_t>(cut.track)];
  cut.time = track.start + track.cuts[static_cast<std::size_t>(cut.segment)];
  return cut;
}

double fitted_length(std::span<const FittedTrack> tracks) {
  return tracks.empty() ? 0.0 : tracks.back().start + tracks.back().length();
}

double fitted_segment_start(std::span<const FittedTrack> tracks, int segment) {
  if (tracks.empty()) return 0;
  // Only the first track is used, and segment indexes cuts directly, so it must lie in
  // 0..segment_count.
  return tracks.front().start + tracks.front().cuts[static_cast<std::size_t>(segment)];
}

std::array<double, segment_count + 1> scaled_cuts(double length) {
  std::array<double, segment_count + 1> cuts{};
  for (int segment = 0; segment < segment_count; ++segment) {
    // The last boundary computed here is overwritten below with length itself, so the show's end
    // does not depend on this division's rounding.
    cuts[segment + 1] = show_segments[segment].end_time * length / show_length;
  }
  cuts[segment_count] = length;
  return cuts;
}

}  // namespace vexmorine
