// vexmorine_band_change: how long a change in one band of real music shows
// in the spectrum the picture reads, before the automatic level takes it up.
//
//   vexmorine_band_change [--balance designed|music] [--step DB] MUSIC...
//
// The music is the show's stream (the tracks back to back and over again,
// 471 s, mono at 44100 Hz, as the player sends it). At each of a set of
// onsets (every 60 s from 30 s) and for each bin k from 3 to 10, the same
// stream is changed from the onset on: the band around bin k (two
// band-passes of two bins' width in a row, centred on the bin) is made DB
// louder (default 6; a negative step makes it quieter). Both streams go through the automatic
// level from the same start (the first track's level, the knob at its top).
// The band's change is what bin k reads at gain 1 over the 30 s after the
// onset, changed over unchanged, in dB; the level takes it up as the gain
// of bin k moves the other way. The change shows until the level has taken
// up half of it: the time from the onset to that block is the time it
// shows (30 s at most; onsets where the band changes by less than 1 dB, as
// in silence, are left out). The clamp to 0..1 is left aside: it hides a
// change at any level.
//
// Prints a Markdown row per bin, the median over the onsets and its range,
// then the median over every bin and onset.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/auto_level.h"
#include "liveliness/show_stream.h"
#include "show/timeline.h"

namespace {

using vexmorine::first_level_bin;
using vexmorine::last_level_bin;
using vexmorine::level_bin_count;
using vexmorine::level_block;

constexpr double block_seconds = static_cast<double>(level_block) / vexmorine::analysis_rate;
constexpr double horizon_seconds = 30.0;
constexpr double first_onset_seconds = 30.0;
constexpr double onset_spacing_seconds = 60.0;
constexpr double two_pi = 6.283185307179586476925286766559;

using BinLevels = std::array<double, level_bin_count>;

// Per level block: what bins 3 to 10 read at gain 1, and their gains.
struct BlockLevels {
  BinLevels unlevelled{};
  BinLevels gains{};
};

int usage() {
  std::fprintf(stderr, "usage: vexmorine_band_change [--balance designed|music] [--step DB] MUSIC...\n");
  return 2;
}

// Bins 3 to 10 and their gains after every whole block of `samples`.
std::vector<BlockLevels> block_levels(const vexmorine::LevelStart& start, std::span<const float> samples,
                                      std::size_t blocks) {
  vexmorine::AutoLevel level(start);
  vexmorine::SpectrumAnalyser analyser;
  vexmorine::Spectrum spectrum{};
  std::vector<BlockLevels> levels(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::span<const float> block = samples.subspan(b * level_block, level_block);
    level.add(block);
    analyser.compute(block, spectrum);
    for (std::size_t k = 0; k < level_bin_count; ++k) {
      levels[b].unlevelled[k] = spectrum[first_level_bin + k];
      levels[b].gains[k] = level.gains().bins[k];
    }
  }
  return levels;
}

// A band-pass of constant peak gain (1 at `centre` Hz, in phase), two
// bins wide (Q = centre / 2 bin widths).
class BandPass {
 public:
  explicit BandPass(double centre) {
    const double w0 = two_pi * centre / vexmorine::analysis_rate;
    const double bin_width = static_cast<double>(vexmorine::analysis_rate) / vexmorine::analysis_window;
    const double alpha = std::sin(w0) / (2.0 * centre / (2.0 * bin_width));
    const double a0 = 1.0 + alpha;
    b0_ = alpha / a0;
    a1_ = -2.0 * std::cos(w0) / a0;
    a2_ = (1.0 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// `samples` with the band around `bin` made `step_db` louder from `onset` on:
// x + (g - 1) x band-pass(band-pass(x)): bin k reads about the step, its
// neighbours about half of it, the bins two away a sixth (a bin's window
// reads two bins either side). The band-passes run from a second before
// the onset.
std::vector<float> with_band_changed(std::span<const float> samples, std::size_t onset, std::size_t end, int bin,
                                     double step_db) {
  std::vector<float> changed(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(end));
  const double centre = bin * static_cast<double>(vexmorine::analysis_rate) / vexmorine::analysis_window;
  BandPass first(centre), second(centre);
  const double extra = std::pow(10.0, step_db / 20.0) - 1.0;
  const std::size_t warm = onset > static_cast<std::size_t>(vexmorine::analysis_rate)
                               ? onset - static_cast<std::size_t>(vexmorine::analysis_rate)
                               : 0;
  for (std::size_t i = warm; i < end; ++i) {
    const double x = samples[i];
    const double band = second(first(x));
    if (i >= onset) changed[i] = static_cast<float>(x + extra * band);
  }
  return changed;
}

// How much louder bin `k` reads at gain 1 in `changed` than in `unchanged`
// over blocks `from` to `end` - 1, in dB.
double band_change_db(const std::vector<BlockLevels>& unchanged, const std::vector<BlockLevels>& changed,
                      std::size_t from, std::size_t end, std::size_t k) {
  double before = 0.0, after = 0.0;
  for (std::size_t b = from; b < end; ++b) {
    before += unchanged[b].unlevelled[k];
    after += changed[b].unlevelled[k];
  }
  return before > 0.0 && after > 0.0 ? 20.0 * std::log10(after / before) : 0.0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  vexmorine::liveliness::StreamOptions options;
  double step_db = 6.0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--step" && i + 1 < argc) {
      step_db = std::strtod(argv[++i], nullptr);
      if (step_db == 0.0) return usage();
    } else if (!vexmorine::liveliness::take_stream_option(argc, argv, i, options)) {
      return usage();
    }
  }
  if (options.tracks.empty()) return usage();

  std::vector<float> stream;
  vexmorine::LevelStart start;
  if (!vexmorine::liveliness::read_levelled_stream("vexmorine_band_change", options, vexmorine::default_level_knob,
                                                   stream, start)) {
    return 2;
  }
  const std::size_t blocks = stream.size() / level_block;
  const std::vector<BlockLevels> unchanged = block_levels(start, stream, blocks);

  const auto horizon = static_cast<std::size_t>(std::lround(horizon_seconds / block_seconds));
  std::array<std::vector<double>, level_bin_count> shown;
  for (double onset_seconds = first_onset_seconds; onset_seconds + horizon_seconds < vexmorine::show_length;
       onset_seconds += onset_spacing_seconds) {
    const auto onset = static_cast<std::size_t>(std::lround(onset_seconds / block_seconds));
    const std::size_t end = onset + horizon;
    for (std::size_t k = 0; k < level_bin_count; ++k) {
      const std::vector<float> changed_samples = with_band_changed(stream, onset * level_block, end * level_block,
                                                                   static_cast<int>(first_level_bin + k), step_db);
      const std::vector<BlockLevels> changed = block_levels(start, changed_samples, end);
      const double change = band_change_db(unchanged, changed, onset, end, k);
      if (std::abs(change) < 1.0) continue;
      std::size_t b = onset;
      while (b < end) {
        const double before = unchanged[b].gains[k], after = changed[b].gains[k];
        // Silence (gain 0) takes nothing up.
        const double taken_db = before > 0.0 && after > 0.0 ? -20.0 * std::log10(after / before) : 0.0;
        if (change > 0.0 ? taken_db >= change / 2 : taken_db <= change / 2) break;
        ++b;
      }
      shown[k].push_back(static_cast<double>(b - onset) * block_seconds);
    }
  }

  std::printf("| bin | shows for, median | shortest | longest | onsets |\n|---|---|---|---|---|\n");
  std::vector<double> every;
  for (int k = 0; k < level_bin_count; ++k) {
    const std::vector<double>& times = shown[static_cast<std::size_t>(k)];
    every.insert(every.end(), times.begin(), times.end());
    if (times.empty()) continue;
    std::printf("| %d | %.1f s | %.1f s | %.1f s | %zu |\n", first_level_bin + k, median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                times.size());
  }
  std::printf(
      "\nA change of %+.0f dB in one band shows for %.1f s (median over %zu bins and onsets; %.0f s is the "
      "longest measured).\n",
      step_db, median(every), every.size(), horizon_seconds);
  return 0;
}
