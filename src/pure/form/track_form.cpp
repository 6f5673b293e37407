#include "form/track_form.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vexmorine {
namespace {

constexpr double refine_reach_seconds = 0.4;
constexpr double refine_context_seconds = 2.0;
// An onset this many times the mean onset strength around it stands out.
constexpr double standout_ratio = 2.5;
constexpr double envelope_mean_seconds = 0.25;
constexpr double shortest_beat_seconds = 0.3;
constexpr double longest_beat_seconds = 1.0;
constexpr double preferred_beat_seconds = 0.5;
// How strictly beats keep the period (the weight of the squared log ratio).
constexpr double beat_tightness = 100;
// A dip to this share of a peak between it and a higher one makes them two
// changes: a join of two pieces beside a change within one of them.
constexpr double distinct_valley_share = 0.5;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

float loudest_band(const FormFeatures& features) {
  float loudest = -12.0f;
  for (const FormStretch& stretch : features.stretches()) {
    for (const float level : stretch.bands) loudest = std::max(loudest, level);
  }
  return loudest;
}

// The Gaussian taper of the kernel at `offset` blocks from its centre.
double taper(int offset, int reach) {
  const double sigma = reach / 2.0;
  const double x = offset + 0.5;
  return std::exp(-x * x / (2 * sigma * sigma));
}

// The onset envelope of a stretch: strength less its local mean, rectified,
// divided by its standard deviation.
std::vector<double> onset_envelope(const FormStretch& stretch) {
  const int count = static_cast<int>(stretch.onset.size());
  const int reach = std::max(1, static_cast<int>(std::lround(envelope_mean_seconds / stretch.hop_seconds())));
  std::vector<double> prefix(at(count + 1), 0.0);
  for (int k = 0; k < count; ++k) prefix[at(k + 1)] = prefix[at(k)] + stretch.onset[at(k)];
  std::vector<double> envelope(at(count), 0.0);
  double sum = 0, squares = 0;
  for (int k = 0; k < count; ++k) {
    const int from = std::max(0, k - reach), to = std::min(count, k + reach + 1);
    const double mean = (prefix[at(to)] - prefix[at(from)]) / (to - from);
    envelope[at(k)] = std::max(0.0, stretch.onset[at(k)] - mean);
    sum += envelope[at(k)];
    squares += envelope[at(k)] * envelope[at(k)];
  }
  if (count > 0) {
    const double mean = sum / count;
    const double deviation = std::sqrt(std::max(0.0, squares / count - mean * mean));
    if (deviation > 0) {
      for (double& value : envelope) value /= deviation;
    }
  }
  return envelope;
}

// The beat period in hops: the autocorrelation's best lag, weighted towards
// preferred_beat_seconds (a Gaussian of one octave in log time).
int beat_period(const std::vector<double>& envelope, double hop_seconds) {
  const int count = static_cast<int>(envelope.size());
  const int shortest = std::max(1, static_cast<int>(std::lround(shortest_beat_seconds / hop_seconds)));
  const int longest = static_cast<int>(std::lround(longest_beat_seconds / hop_seconds));
  int best = 0;
  double best_score = 0;
  for (int lag = shortest; lag <= longest && lag < count; ++lag) {
    double correlation = 0;
    for (int k = 0; k + lag < count; ++k) correlation += envelope[at(k)] * envelope[at(k + lag)];
    const double octaves = std::log2(lag * hop_seconds / preferred_beat_seconds);
    const double score = correlation * std::exp(-0.5 * octaves * octaves);
    if (score > best_score) {
      best_score = score;
      best = lag;
    }
  }
  return best;
}

void add_beats(const FormStretch& stretch, std::vector<FormMoment>& beats) {
  const std::vector<double> envelope = onset_envelope(stretch);
  const int count = static_cast<int>(envelope.size());
  const int period = beat_period(envelope, stretch.hop_seconds());
  if (period == 0) return;
  std::vector<double> score(at(count));
  std::vector<int> previous(at(count), -1);
  for (int k = 0; k < count; ++k) {
    double best = 0;
    for (int before = k - 2 * period; before <= k - period / 2; ++before) {
      if (before < 0) continue;
      const double ratio = std::log(static_cast<double>(k - before) / period);
      const double value = score[at(before)] - beat_tightness * ratio * ratio;
      if (previous[at(k)] < 0 || value > best) {
        best = value;
        previous[at(k)] = before;
      }
    }
    if (best < 0) previous[at(k)] = -1;
    score[at(k)] = envelope[at(k)] + std::max(0.0, best);
  }
  // The chain ends at the best score of the last two periods.
  int last = -1;
  for (int k = std::max(0, count - 2 * period); k < count; ++k) {
    if (last < 0 || score[at(k)] > score[at(last)]) last = k;
  }
  double loudest = 0;
  for (const double value : envelope) loudest = std::max(loudest, value);
  std::vector<FormMoment> chain;
  for (int k = last; k >= 0; k = previous[at(k)]) {
    chain.push_back({stretch.onset_time(k), loudest > 0 ? envelope[at(k)] / loudest : 0.0});
  }
  beats.insert(beats.end(), chain.rbegin(), chain.rend());
}

// The boundary moved to a standing-out onset near it, if there is one.
double refined_boundary(const FormStretch& stretch, double time) {
  const double hop_seconds = stretch.hop_seconds();
  const int count = static_cast<int>(stretch.onset.size());
  const int centre = static_cast<int>(std::lround((time - stretch.onset_time(0)) / hop_seconds));
  const int reach = static_cast<int>(std::lround(refine_reach_seconds / hop_seconds));
  const int context = static_cast<int>(std::lround(refine_context_seconds / hop_seconds));
  int best = -1;
  for (int k = std::max(1, centre - reach); k <= std::min(count - 1, centre + reach); ++k) {
    if (best < 0 || stretch.onset[at(k)] > stretch.onset[at(best)]) best = k;
  }
  if (best < 0) return time;
  double sum = 0;
  int taken = 0;
  for (int k = std::max(1, centre - context); k <= std::min(count - 1, centre + context); ++k, ++taken) {
    sum += stretch.onset[at(k)];
  }
  if (!(stretch.onset[at(best)] > standout_ratio * sum / taken)) return time;
  return stretch.onset_time(best);
}

// The distance of blocks `first` and `second`: the mean absolute difference
// of their band levels, each floored at `floor_level`.
double block_distance(const FormStretch& stretch, float floor_level, int first, int second) {
  const float* a = &stretch.bands[at(first * form_bands)];
  const float* b = &stretch.bands[at(second * form_bands)];
  double sum = 0;
  for (int band = 0; band < form_bands; ++band) {
    sum += std::fabs(std::max(a[band], floor_level) - std::max(b[band], floor_level));
  }
  return sum / form_bands;
}

int blocks_within(const FormStretch& stretch, double seconds) {
  return std::max(2, static_cast<int>(std::lround(seconds / stretch.block_seconds())));
}

// The checkerboard kernel of `reach` blocks each way at the point between
// blocks i - 1 and i of `blocks`, over between(first, second), first <
// second; 0 where either side holds under a third of the reach.
template <typename Distance>
double kernel_novelty(int blocks, int i, int reach, const Distance& between) {
  const int before = std::min(reach, i), after = std::min(reach, blocks - i);
  if (before < std::max(1, reach / 3) || after < std::max(1, reach / 3)) return 0;
  double cross = 0, cross_weight = 0, within = 0, within_weight = 0;
  for (int u = 0; u < before; ++u) {
    for (int v = 0; v < after; ++v) {
      const double weight = taper(u, reach) * taper(v, reach);
      cross += weight * between(i - 1 - u, i + v);
      cross_weight += weight;
    }
    for (int w = u + 1; w < before; ++w) {
      const double weight = taper(u, reach) * taper(w, reach);
      within += weight * between(i - 1 - w, i - 1 - u);
      within_weight += weight;
    }
  }
  for (int v = 0; v < after; ++v) {
    for (int w = v + 1; w < after; ++w) {
      const double weight = taper(v, reach) * taper(w, reach);
      within += weight * between(i + v, i + w);
      within_weight += weight;
    }
  }
  return cross / cross_weight - (within_weight > 0 ? within / within_weight : 0.0);
}

// The novelty at the point between blocks i - 1 and i over
// lasting_reach_seconds: how far the change there lasts. Computed at the
// peaks alone, as the kernel is large.
double lasting_novelty(const FormStretch& stretch, float floor_level, int i) {
  const int reach = blocks_within(stretch, lasting_reach_seconds);
  const auto between = [&](int first, int second) { return block_distance(stretch, floor_level, first, second); };
  return std::max(0.0, kernel_novelty(stretch.blocks(), i, reach, between));
}

// The short-scale novelty of one stretch between block i - 1 and block i,
// for every i (0 at both ends).
std::vector<double> block_novelty(const FormStretch& stretch, float floor_level, double reach_seconds) {
  const int blocks = stretch.blocks();
  const int reach = blocks_within(stretch, reach_seconds);
  std::vector<double> novelty(at(blocks), 0.0);
  if (blocks < 2) return novelty;
  // distance[i * span + d - 1]: blocks i and i + d, for d = 1 .. 2 reach.
  const int span = 2 * reach;
  std::vector<float> distance(at(blocks * span), 0.0f);
  for (int i = 0; i < blocks; ++i) {
    for (int d = 1; d <= span && i + d < blocks; ++d) {
      distance[at(i * span + d - 1)] = static_cast<float>(block_distance(stretch, floor_level, i, i + d));
    }
  }
  const auto between = [&](int first, int second) { return distance[at(first * span + (second - first) - 1)]; };
  for (int i = 1; i < blocks; ++i) novelty[at(i)] = kernel_novelty(blocks, i, reach, between);
  return novelty;
}

// Whether block i's novelty is a boundary: no higher novelty lies within
// `spacing` blocks unless the novelty falls between the two to
// distinct_valley_share of block i's or less (two changes, not one). Ties go
// to the earlier block.
bool is_distinct_peak(const std::vector<double>& novelty, int i, int spacing) {
  const int blocks = static_cast<int>(novelty.size());
  const double peak = novelty[at(i)];
  const double valley = distinct_valley_share * peak;
  for (const int direction : {-1, 1}) {
    for (int j = i + direction; j >= 0 && j < blocks && std::abs(j - i) <= spacing; j += direction) {
      const double value = novelty[at(j)];
      if (value > peak || (value == peak && j < i)) return false;
      if (value <= valley) break;
    }
  }
  return true;
}

}  // namespace

TrackForm find_form(const FormFeatures& features, double length) {
  TrackForm form;
  form.length = length;
  const float floor_level = loudest_band(features) - 4.0f;
  // Per peak: its stretch, block and two novelties.
  struct Peak {
    std::size_t stretch;
    int block;
    double novelty, lasting;
  };
  std::vector<Peak> peaks;
  double strongest = novelty_scale, strongest_lasting = novelty_scale;
  for (std::size_t s = 0; s < features.stretches().size(); ++s) {
    const FormStretch& stretch = features.stretches()[s];
    const std::vector<double> novelty = block_novelty(stretch, floor_level, novelty_reach_seconds);
    for (const double value : novelty) strongest = std::max(strongest, value);
    const int spacing = std::max(1, static_cast<int>(std::lround(peak_spacing_seconds / stretch.block_seconds())));
    for (int i = 1; i < static_cast<int>(novelty.size()); ++i) {
      if (!(novelty[at(i)] > 0) || !is_distinct_peak(novelty, i, spacing)) continue;
      peaks.push_back({s, i, novelty[at(i)], lasting_novelty(stretch, floor_level, i)});
      strongest_lasting = std::max(strongest_lasting, peaks.back().lasting);
    }
    form.analysed_from.push_back(stretch.start);
    form.analysed_to.push_back(stretch.start + stretch.seconds());
    add_beats(stretch, form.beats);
  }
  for (const Peak& peak : peaks) {
    const FormStretch& stretch = features.stretches()[peak.stretch];
    const double strength = (peak.novelty / strongest + peak.lasting / strongest_lasting) / 2;
    form.boundaries.push_back({refined_boundary(stretch, stretch.block_boundary_time(peak.block)), strength});
  }
  return form;
}

}  // namespace vexmorine
