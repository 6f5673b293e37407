// vexmorine_bin_levels: the balance between the bins the show reads, as
// the picture shows a piece of music.
//
//   vexmorine_bin_levels [--balance designed|music] [--level N] [--trace FROM TO] MUSIC...
//
// The music is the show's stream (the tracks back to back and over again,
// 471 s), fed to the automatic level from the first track's level. For each
// bin from 3 to 10 its loudness E_k is taken as the level takes it
// (follow_bin_loudness, with the loudness time constant of
// track_level_timing),
// times the gain the level gave that bin, over every block the level did not
// find silent. Prints per bin the mean of 20 log10 of that, its 10th and
// 90th percentiles, and the share of blocks where the bin stood at the
// clamp. With --trace, it prints instead one line per block whose end lies
// from FROM to TO seconds into the show: each bin at gain 1 and the gain the
// level gave it, in dB, the level C (or L), how far the music above the
// bins stands over them as followed, and the share borrowed from it.
//
// The designed levels (analysis/auto_level.h) are the means this prints for
// the stand-in soundtrack with --balance music, the one gain the stand-in
// was composed under.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"
#include "liveliness/show_stream.h"

namespace {

using vexmorine::first_level_bin;
using vexmorine::level_bin_count;
using vexmorine::level_block;

int usage() {
  std::fprintf(stderr,
               "usage: vexmorine_bin_levels [--balance designed|music] [--level N] [--trace FROM TO] MUSIC...\n");
  return 2;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

double decibels(double value) { return 20.0 * std::log10(std::max(value, 1e-9)); }

// One block of --trace: where it ends, in seconds.
void print_trace(double seconds, const vexmorine::Spectrum& spectrum, const vexmorine::AutoLevel& level) {
  std::printf("%8.3f C %6.1f | at gain 1:", seconds, level.level_db());
  for (std::size_t k = 0; k < level_bin_count; ++k) std::printf(" %6.1f", decibels(spectrum[first_level_bin + k]));
  std::printf(" | gain:");
  for (const float gain : level.gains().bins) std::printf(" %5.1f", gain > 0.0f ? decibels(gain) : -99.0);
  std::printf(" | above %6.1f borrow %4.2f\n", level.body_above_db(), level.borrow());
}

}  // namespace

int main(int argc, char** argv) {
  vexmorine::liveliness::StreamOptions options;
  int knob = vexmorine::default_level_knob;
  double trace_from = -1.0;
  double trace_to = -1.0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--level" && i + 1 < argc) {
      if (!vexmorine::parse_level_knob(argv[++i], knob)) return usage();
    } else if (option == "--trace" && i + 2 < argc) {
      trace_from = std::strtod(argv[++i], nullptr);
      trace_to = std::strtod(argv[++i], nullptr);
    } else if (!vexmorine::liveliness::take_stream_option(argc, argv, i, options)) {
      return usage();
    }
  }
  if (options.tracks.empty()) return usage();
  std::vector<float> stream;
  vexmorine::LevelStart start;
  if (!vexmorine::liveliness::read_levelled_stream("vexmorine_bin_levels", options, knob, stream, start)) return 2;

  vexmorine::AutoLevel level(start);
  vexmorine::SpectrumAnalyser analyser;
  vexmorine::Spectrum spectrum{};
  std::array<double, level_bin_count> loudness{};
  std::array<std::vector<double>, level_bin_count> shown_db;
  std::array<long, level_bin_count> clamped{};
  for (std::size_t at = 0; at + level_block <= stream.size(); at += level_block) {
    const std::span<const float> block = std::span(stream).subspan(at, level_block);
    level.add(block);
    analyser.compute(block, spectrum);
    const double seconds = static_cast<double>(at + level_block) / vexmorine::analysis_rate;
    if (seconds >= trace_from && seconds <= trace_to) print_trace(seconds, spectrum, level);
    const vexmorine::LevelGains& gains = level.gains();
    if (gains.others == 0.0f) continue;  // silence
    // E_k as the designed balance follows it, at the loudness time constant
    // of music files.
    vexmorine::follow_bin_loudness(loudness, spectrum, vexmorine::track_level_timing.loudness_seconds);
    for (std::size_t k = 0; k < loudness.size(); ++k) {
      const double bin = spectrum[first_level_bin + k];
      shown_db[k].push_back(20.0 * std::log10(std::max(loudness[k] * gains.bins[k], 1e-9)));
      if (bin * gains.bins[k] >= 1.0) ++clamped[k];
    }
  }

  if (trace_to >= 0.0) return 0;
  std::printf("| bin | mean, dB | 10th percentile | 90th percentile | at the clamp |\n|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < shown_db.size(); ++k) {
    const std::vector<double>& values = shown_db[k];
    double sum = 0.0;
    for (const double value : values) sum += value;
    const double blocks = static_cast<double>(std::max<std::size_t>(values.size(), 1));
    std::printf("| %zu | %.1f | %.1f | %.1f | %.0f %% |\n", first_level_bin + k, sum / blocks, percentile(values, 0.1),
                percentile(values, 0.9), 100.0 * static_cast<double>(clamped[k]) / blocks);
  }
  return 0;
}
