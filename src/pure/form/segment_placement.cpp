#include "form/segment_placement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vexmorine {
namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

struct Anchor {
  int cut;
  double time;
};

// The anchors, from the start (cut 0 at 0) to the end (the last cut at the
// track's length), chosen as the header says.
std::vector<Anchor> choose_anchors(const TrackForm& form, const std::vector<double>& scaled, double shortest) {
  const int cuts = static_cast<int>(scaled.size()) - 1;  // the last cut is the end
  // On a long track a mean segment is minutes long: a move is weighed in
  // seconds beyond a certain length, so that no cut wanders minutes away.
  const double mean_segment = std::min(form.length / cuts, longest_pull_scale_seconds);
  std::vector<FormMoment> candidates;
  for (const FormMoment& boundary : form.boundaries) {
    if (boundary.strength >= anchor_threshold && boundary.time > 0 && boundary.time < form.length) {
      candidates.push_back(boundary);
    }
  }
  // Node 0 is the start; node 1 + c * m + j anchors cut c (1 .. cuts - 1) on
  // candidate j; the end is checked from each.
  const int m = static_cast<int>(candidates.size());
  const auto node = [m](int cut, int candidate) { return 1 + (cut - 1) * m + candidate; };
  const int nodes = 1 + std::max(0, cuts - 1) * m;
  constexpr double none = -std::numeric_limits<double>::infinity();
  std::vector<double> best(at(nodes), none);
  std::vector<int> from(at(nodes), -1);
  best[0] = 0;
  const auto fits = [shortest](int cut_a, double time_a, int cut_b, double time_b) {
    return time_b - time_a >= shortest * (cut_b - cut_a) - 1e-9;
  };
  for (int cut = 1; cut < cuts; ++cut) {
    for (int j = 0; j < m; ++j) {
      const double time = candidates[at(j)].time;
      const double gain = candidates[at(j)].strength - anchor_pull * std::fabs(time - scaled[at(cut)]) / mean_segment;
      if (gain <= 0 || !fits(cut, time, cuts, form.length)) continue;
      double value = fits(0, 0.0, cut, time) ? 0.0 : none;
      int came_from = value == none ? -1 : 0;
      for (int earlier = 1; earlier < cut; ++earlier) {
        for (int i = 0; i < j; ++i) {
          const double before = best[at(node(earlier, i))];
          if (before == none || !fits(earlier, candidates[at(i)].time, cut, time)) continue;
          if (before > value) {
            value = before;
            came_from = node(earlier, i);
          }
        }
      }
      if (came_from < 0) continue;
      best[at(node(cut, j))] = value + gain;
      from[at(node(cut, j))] = came_from;
    }
  }
  int last = 0;
  for (int n = 1; n < nodes; ++n) {
    if (best[at(n)] > best[at(last)]) last = n;
  }
  std::vector<Anchor> anchors{{cuts, form.length}};
  for (int n = last; n > 0; n = from[at(n)]) {
    const int cut = (n - 1) / m + 1;
    anchors.push_back({cut, candidates[at((n - 1) % m)].time});
  }
  anchors.push_back({0, 0.0});
  std::reverse(anchors.begin(), anchors.end());
  return anchors;
}

// The beat near `target` within [lowest, highest] with the most strength
// less half its distance over the reach, or the target kept in that range.
double snapped(const TrackForm& form, double target, double lowest, double highest) {
  double best_time = std::clamp(target, lowest, std::max(lowest, highest));
  double best_score = -std::numeric_limits<double>::infinity();
  const auto first = std::lower_bound(form.beats.begin(), form.beats.end(), target - snap_reach_seconds,
                                      [](const FormMoment& beat, double time) { return beat.time < time; });
  for (auto beat = first; beat != form.beats.end() && beat->time <= target + snap_reach_seconds; ++beat) {
    if (beat->time < lowest || beat->time > highest) continue;
    const double score = beat->strength - 0.5 * std::fabs(beat->time - target) / snap_reach_seconds;
    if (score > best_score) {
      best_score = score;
      best_time = beat->time;
    }
  }
  return best_time;
}

}  // namespace

std::vector<double> place_segments(const TrackForm& form, std::span<const double> designed_ends) {
  const int segments = static_cast<int>(designed_ends.size());
  const double designed_length = designed_ends.back();
  std::vector<double> designed(at(segments + 1), 0.0), scaled(at(segments + 1), 0.0);
  double shortest_scaled = form.length;
  for (int s = 0; s < segments; ++s) {
    designed[at(s + 1)] = designed_ends[at(s)];
    scaled[at(s + 1)] = designed_ends[at(s)] * form.length / designed_length;
    shortest_scaled = std::min(shortest_scaled, scaled[at(s + 1)] - scaled[at(s)]);
  }
  const double shortest = std::min(shortest_segment_seconds, shortest_scaled * short_track_share);

  const std::vector<Anchor> anchors = choose_anchors(form, scaled, shortest);
  std::vector<double> cuts(at(segments + 1), 0.0);
  for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
    const Anchor& left = anchors[a];
    const Anchor& right = anchors[a + 1];
    cuts[at(left.cut)] = left.time;
    const double designed_span = designed[at(right.cut)] - designed[at(left.cut)];
    for (int cut = left.cut + 1; cut < right.cut; ++cut) {
      const double share = (designed[at(cut)] - designed[at(left.cut)]) / designed_span;
      const double target = left.time + share * (right.time - left.time);
      const double lowest = cuts[at(cut - 1)] + shortest;
      const double highest = right.time - shortest * (right.cut - cut);
      cuts[at(cut)] = snapped(form, target, lowest, highest);
    }
  }
  cuts[at(segments)] = form.length;
  return cuts;
}

}  // namespace vexmorine
