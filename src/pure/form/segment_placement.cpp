/*
 * Places a track's segment cuts. The designed segment ends are scaled to the track's length, and
 * candidate cut times are gathered from strong boundaries, beats, the scaled cuts and a regular
 * grid. best_cuts then picks one candidate per interior cut by dynamic programming. It maximises
 * the candidates' rewards less each segment's squared log departure from its scaled length, and
 * keeps every segment between shortest and its longest. When no choice fits, the scaled cuts are
 * returned; a track shorter than finale_only_below gets all its interior cuts at 0.
 */
#include "form/segment_placement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace vexmorine {
namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

constexpr double none = -std::numeric_limits<double>::infinity();
// Two times closer than this are one candidate.
constexpr double same_time = 1e-9;

struct Candidate {
  double time;
  double reward;
};

// Every time a cut may take, in time order, each with what a cut there earns.
std::vector<Candidate> candidates_of(const TrackForm& form, const std::vector<double>& scaled) {
  std::vector<Candidate> all;
  // Cuts at 0 or at the track's length are never candidates: those ends are fixed.
  const auto inside = [&form](double time) { return time > 0 && time < form.length; };
  for (const FormMoment& boundary : form.boundaries) {
    if (inside(boundary.time) && boundary.strength >= boundary_floor) {
      all.push_back({boundary.time, boundary_weight * boundary.strength});
    }
  }
  for (const FormMoment& beat : form.beats) {
    if (inside(beat.time)) all.push_back({beat.time, beat_weight * beat.strength});
  }
  // The scaled interior cuts earn nothing, but they are always candidates, so the plain scaled
  // placement stays within reach.
  for (std::size_t cut = 1; cut + 1 < scaled.size(); ++cut) all.push_back({scaled[cut], 0.0});
  const double step = std::max(grid_seconds, form.length / grid_points);
  for (int k = 1; k * step < form.length; ++k) all.push_back({k * step, 0.0});
  std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
    // Equal times sort the higher reward first, so the pass below keeps that one.
    return a.time != b.time ? a.time < b.time : a.reward > b.reward;
  });
  // One candidate per time, the one that earns most.
  std::vector<Candidate> kept;
  for (const Candidate& candidate : all) {
    if (kept.empty() || candidate.time - kept.back().time > same_time) kept.push_back(candidate);
  }
  return kept;
}

// What a segment of `length` s pays for departing from its scaled length.
double departure(double length, double scaled_length) {
  // A squared log ratio: a segment twice or half its scaled length pays the same, (ln 2)^2 = 0.48.
  const double ratio = std::log(length / scaled_length);
  return ratio * ratio;
}

struct Programme {
  std::vector<Candidate> candidates;
  std::vector<double> scaled_length;  // per segment
  double shortest = 0;

  double longest(int segment) const { return std::max(longest_stretch * scaled_length[at(segment)], 4 * shortest); }
};

// The cuts that maximise the header's score, or nothing when no choice
// keeps every segment within its bounds.
std::optional<std::vector<double>> best_cuts(const Programme& p, double length) {
  const int segments = static_cast<int>(p.scaled_length.size());
  const int n = static_cast<int>(p.candidates.size());
  std::vector<double> times(at(n));
  for (int j = 0; j < n; ++j) times[at(j)] = p.candidates[at(j)].time;
  // value[j]: the best score of the cuts so far with the latest on j; from
  // [cut][j]: the candidate of the cut before (-1: the start).
  std::vector<double> value(at(n), none), next(at(n), none);
  std::vector<std::vector<int>> from(at(segments), std::vector<int>(at(n), -1));
  for (int j = 0; j < n; ++j) {
    const double first = times[at(j)];
    if (first >= p.shortest - same_time && first <= p.longest(0)) {
      value[at(j)] = p.candidates[at(j)].reward - departure(first, p.scaled_length[0]);
    }
  }
  for (int cut = 2; cut < segments; ++cut) {
    const int segment = cut - 1;
    std::fill(next.begin(), next.end(), none);
    for (int j = 0; j < n; ++j) {
      const double time = times[at(j)];
      // Candidates from here on end a segment no longer than longest. As i rises the span shrinks,
      // so the loop stops at the first span under shortest.
      const auto low = std::lower_bound(times.begin(), times.end(), time - p.longest(segment));
      for (int i = static_cast<int>(low - times.begin()); i < j; ++i) {
        const double span = time - times[at(i)];
        if (span < p.shortest - same_time) break;
        if (value[at(i)] == none) continue;
        const double score = value[at(i)] - departure(span, p.scaled_length[at(segment)]);
        if (score > next[at(j)]) {
          next[at(j)] = score;
          from[at(cut)][at(j)] = i;
        }
      }
      // The reward of j does not depend on the cut before it, so it is added once the best
      // predecessor is found.
      if (next[at(j)] != none) next[at(j)] += p.candidates[at(j)].reward;
    }
    value.swap(next);
  }
  int last = -1;
  double best = none;
  for (int j = 0; j < n; ++j) {
    const double span = length - times[at(j)];
    // The last segment, from the last cut to the track's end, must keep the same bounds.
    if (value[at(j)] == none || span < p.shortest - same_time || span > p.longest(segments - 1)) continue;
    const double score = value[at(j)] - departure(span, p.scaled_length[at(segments - 1)]);
    if (score > best) {
      best = score;
      last = j;
    }
  }
  if (last < 0) return std::nullopt;
  std::vector<double> cuts(at(segments + 1), 0.0);
  cuts[at(segments)] = length;
  // Walks back from the best last candidate through from. from[1] is never read past, since the
  // walk ends after cut 1, which leaves cuts[0] at 0.
  for (int cut = segments - 1, j = last; cut >= 1; j = from[at(cut)][at(j)], --cut) cuts[at(cut)] = times[at(j)];
  return cuts;
}

}  // namespace

std::vector<double> place_segments(const TrackForm& form, std::span<const double> designed_ends) {
  const int segments = static_cast<int>(designed_ends.size());
  const double designed_length = designed_ends.back();
  std::vector<double> scaled(at(segments + 1), 0.0);
  Programme programme;
  double shortest_scaled = form.length;
  for (int s = 0; s < segments; ++s) {
    // For example, designed ends 30, 60, 120 on a 240 s track scale to 60, 120, 240, giving
    // segment lengths 60, 60 and 120.
    scaled[at(s + 1)] = designed_ends[at(s)] * form.length / designed_length;
    programme.scaled_length.push_back(scaled[at(s + 1)] - scaled[at(s)]);
    shortest_scaled = std::min(shortest_scaled, programme.scaled_length.back());
  }
  // Sets the last end to exactly the length, free of rounding.
  scaled[at(segments)] = form.length;
  if (form.length < finale_only_below(segments)) {
    std::vector<double> finale(at(segments + 1), 0.0);
    finale[at(segments)] = form.length;
    return finale;
  }
  programme.shortest =
      std::max(fewest_segment_seconds, std::min(shortest_segment_seconds, shortest_scaled * short_track_share));
  programme.candidates = candidates_of(form, scaled);
  const std::optional<std::vector<double>> cuts = best_cuts(programme, form.length);
  return cuts ? *cuts : scaled;
}

}  // namespace vexmorine
