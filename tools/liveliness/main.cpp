// vexmorine_liveliness: how lively a rendered show is, per segment.
//
//   vexmorine_liveliness --music FILE --cells FILE --fps N [--level N] [--balance B] [--list-black]
//
// FILE, N and B are those given to `vexmorine render --music FILE --fps N
// [--level N] [--balance B] --cells FILE` (all frames, from the start); the spectrum is
// taken at the level the show gives the music. Prints a Markdown table: per
// segment the mean share of lit cells and its lowest frame, the mean share
// of solid cells, the mean brightness (lit, solid and lum as
// liveliness/liveliness.h defines them), the range of the beat level and the
// mean tint factors; then the same three over all frames, and the black
// frames (under 2 % lit) outside the music's own silences. With
// --list-black, then one line per black frame: its time, segment, what the
// music holds there, and bins 3 to 10 at gain 1 (in dB) and as the show read
// them. Exit status 0 when
// every segment meets the targets (half of the cells lit and 15 % solid on
// average, the beat level moving by 0.1), 1 when one does not, 2 on bad
// arguments or files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/auto_level.h"
#include "decoding/music_analyser.h"
#include "decoding/track_level_scan.h"
#include "flash/flash_analyser.h"
#include "liveliness/liveliness.h"
#include "liveliness/show_stream.h"
#include "show/timeline.h"

namespace {

using vexmorine::screen_cells;

// One row of the black frames' table.
std::string black_frame_line(double time, int segment, double lit, vexmorine::liveliness::MusicMoment moment,
                             const vexmorine::Spectrum& at_gain_one, const vexmorine::Spectrum& read) {
  constexpr std::array<const char*, 3> moments{"silence", "rest of bins 4 to 6", "sound"};
  char text[64];
  std::snprintf(text, sizeof text, "| %.1f | %d | %.1f %% | %s |", time, segment, 100.0 * lit,
                moments[static_cast<std::size_t>(moment)]);
  std::string line = text;
  for (int bin = vexmorine::first_level_bin; bin <= vexmorine::last_level_bin; ++bin) {
    const double value = at_gain_one[static_cast<std::size_t>(bin)];
    std::snprintf(text, sizeof text, " %.0f", value > 0.0 ? 20.0 * std::log10(value) : -999.0);
    line += text;
  }
  line += " |";
  for (int bin = vexmorine::first_level_bin; bin <= vexmorine::last_level_bin; ++bin) {
    std::snprintf(text, sizeof text, " %.2f", double{read[static_cast<std::size_t>(bin)]});
    line += text;
  }
  return line + " |";
}

// RMS of the music in dBFS (re a full-scale square wave) over the block of
// samples that ends just before `show_time`, the samples its spectrum reads.
double music_dbfs_at(const std::vector<float>& mono, float show_time) {
  const auto end = std::min(mono.size(), static_cast<std::size_t>(std::floor(show_time * vexmorine::analysis_rate)));
  const auto block = static_cast<std::size_t>(vexmorine::level_block);
  const std::size_t start = end > block ? end - block : 0;
  double power = 0.0;
  for (std::size_t at = start; at < end; ++at) power += double{mono[at]} * mono[at];
  power /= static_cast<double>(block);
  return power > 0.0 ? 10.0 * std::log10(power) : -999.0;
}

int usage() {
  std::cerr << "usage: vexmorine_liveliness --music FILE --cells FILE --fps N [--level N] [--balance designed|music] "
               "[--list-black]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string music;
  std::string cells;
  double fps = 0.0;
  int level = vexmorine::default_level_knob;
  vexmorine::LevelBalance balance = vexmorine::LevelBalance::designed;
  bool list_black = false;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--list-black") {
      list_black = true;
      --i;
      continue;
    }
    if (i + 1 == argc) return usage();
    if (option == "--music") {
      music = argv[i + 1];
    } else if (option == "--cells") {
      cells = argv[i + 1];
    } else if (option == "--fps") {
      fps = std::strtod(argv[i + 1], nullptr);
    } else if (option == "--level") {
      if (!vexmorine::parse_level_knob(argv[i + 1], level)) return usage();
    } else if (option == "--balance") {
      if (!vexmorine::parse_level_balance(argv[i + 1], balance)) return usage();
    } else {
      return usage();
    }
  }
  if (music.empty() || cells.empty() || !(fps > 0.0)) {
    return usage();
  }

  vexmorine::MusicAnalyser analyser;
  vexmorine::MusicAnalyser unlevelled;  // at gain 1, to tell the music's silences
  analyser.set_level(vexmorine::level_start_for(vexmorine::find_track_level(music), level, balance));
  std::string reason;
  if (!analyser.open(music, reason) || !unlevelled.open(music, reason)) {
    std::cerr << "vexmorine_liveliness: " << music << ": " << reason << "\n";
    return 2;
  }
  std::vector<float> mono;  // the music as played, for its loudness at each frame
  if (!vexmorine::liveliness::read_show_stream({music}, mono, reason)) {
    std::cerr << "vexmorine_liveliness: " << music << ": " << reason << "\n";
    return 2;
  }
  std::ifstream frames(cells, std::ios::binary);
  if (!frames) {
    std::cerr << "vexmorine_liveliness: cannot read " << cells << "\n";
    return 2;
  }

  vexmorine::liveliness::LivelinessTally tally;
  vexmorine::liveliness::BlackFrameTally black;
  vexmorine::liveliness::FrameLook whole;  // sums over all frames
  vexmorine::liveliness::DarkWindowTally dark_windows(
      std::max(1, static_cast<int>(std::lround(vexmorine::liveliness::dark_window_seconds * fps))));
  vexmorine::liveliness::LoudDarkTally loud_dark;
  vexmorine::liveliness::StrobeTally strobe(fps);
  std::vector<std::string> black_lines;
  std::vector<std::uint8_t> frame(3 * screen_cells);
  std::vector<std::uint16_t> attributes(screen_cells);
  std::uint64_t index = 0;
  while (frames.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
    for (int cell = 0; cell < screen_cells; ++cell) {
      const std::size_t at = screen_cells + 2 * static_cast<std::size_t>(cell);
      attributes[static_cast<std::size_t>(cell)] = static_cast<std::uint16_t>(frame[at] | (frame[at + 1] << 8));
    }
    // The renderer's frame times: k / fps, as a float.
    const auto show_time = static_cast<float>(static_cast<double>(index) / fps);
    const vexmorine::liveliness::FrameLook look = vexmorine::liveliness::look_of_frame(
        std::span(frame).first(screen_cells), std::span<const std::uint16_t>(attributes));
    whole.lit += look.lit;
    dark_windows.add_frame(look.lit);
    whole.solid += look.solid;
    whole.lum += look.lum;
    const vexmorine::Spectrum& spectrum = analyser.spectrum_at(show_time);
    tally.add_frame(show_time, spectrum, look);
    const vexmorine::Spectrum& at_gain_one = unlevelled.spectrum_at(show_time);
    const vexmorine::liveliness::MusicMoment moment = vexmorine::liveliness::music_moment(spectrum, at_gain_one);
    black.add_frame(look.lit, moment);
    loud_dark.add_frame(look.lit, music_dbfs_at(mono, show_time));
    strobe.add_frame(look.lit);
    if (list_black && look.lit < vexmorine::liveliness::black_frame_lit) {
      black_lines.push_back(black_frame_line(show_time, tally.segment() + 1, look.lit, moment, at_gain_one, spectrum));
    }
    ++index;
  }
  strobe.finish();
  if (index == 0) {
    std::cerr << "vexmorine_liveliness: no frames in " << cells << "\n";
    return 2;
  }

  std::printf(
      "| segment | seconds | frames | lit, mean | lit, lowest | solid | lum | beat_level min | max | range | tint r "
      "| g | b | target |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  bool all_met = true;
  double start = 0.0;
  for (int s = 0; s < vexmorine::segment_count; ++s) {
    const auto& segment = tally.per_segment()[static_cast<std::size_t>(s)];
    const double end = vexmorine::show_segments[s].end_time;
    const bool met = vexmorine::liveliness::meets_targets(segment);
    all_met = all_met && met;
    std::printf(
        "| %d | %.2f-%.2f | %d | %.0f %% | %.0f %% | %.0f %% | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f | %s |\n",
        s + 1, start, end, segment.frames, 100.0 * segment.lit_mean(), 100.0 * segment.lit_lowest,
        100.0 * segment.solid_mean(), segment.lum_mean(), segment.beat_lowest, segment.beat_highest,
        segment.beat_range(), segment.tint_mean(0), segment.tint_mean(1), segment.tint_mean(2), met ? "met" : "MISSED");
    start = end;
  }
  const auto frames_seen = static_cast<double>(index);
  std::printf("\nAll %llu frames: lit %.0f %%, solid %.0f %%, lum %.3f.\n", static_cast<unsigned long long>(index),
              100.0 * whole.lit / frames_seen, 100.0 * whole.solid / frames_seen, whole.lum / frames_seen);
  std::printf("Whole %.0f-second windows under %.0f %% lit: %d of %d (%.1f %%); the darkest %.1f %% lit.\n",
              vexmorine::liveliness::dark_window_seconds, 100.0 * vexmorine::liveliness::dark_window_lit,
              dark_windows.dark(), dark_windows.windows(),
              dark_windows.windows() > 0 ? 100.0 * dark_windows.dark() / dark_windows.windows() : 0.0,
              100.0 * dark_windows.darkest());
  std::printf(
      "Black frames (under %.0f %% lit): %d: %d in the music's silences, %d in rests of bins 4 to 6, %d "
      "(%.2f %%) while they sound.\n",
      100.0 * vexmorine::liveliness::black_frame_lit, black.black, black.in_silence, black.in_rest, black.in_sound(),
      100.0 * black.in_sound() / frames_seen);
  std::printf(
      "Dark while the music plays (under %.0f %% lit, louder than %.0f dBFS): %d of %d frames (%.2f %%), the "
      "longest run %d frames (%.2f s).\n",
      100.0 * vexmorine::liveliness::black_frame_lit, vexmorine::liveliness::loud_music_dbfs, loud_dark.dark,
      loud_dark.loud, loud_dark.loud > 0 ? 100.0 * loud_dark.dark / loud_dark.loud : 0.0, loud_dark.longest_run,
      loud_dark.longest_run / fps);
  std::printf(
      "Strobe runs (%.0f s or more of %d swings or more a second between %.0f %% lit and under %.0f %%): %d; the "
      "longest %.1f s; the most swings in one second %d; frames ending such a second %d.\n",
      vexmorine::liveliness::strobe_run_seconds, vexmorine::failing_transitions_per_second,
      100.0 * vexmorine::liveliness::strobe_lit, 100.0 * vexmorine::liveliness::black_frame_lit, strobe.runs(),
      strobe.longest_run_seconds(), strobe.most_swings(), strobe.strobing_frames());
  std::printf(
      "%s: at least %.0f %% of the cells lit and %.0f %% solid on average, and beat_level moving by %.1f, in "
      "every segment.\n",
      all_met ? "All targets met" : "Targets missed", 100.0 * vexmorine::liveliness::lit_target,
      100.0 * vexmorine::liveliness::solid_target, vexmorine::liveliness::beat_range_target);
  if (list_black) {
    std::printf(
        "\n| time, s | segment | lit | music | bins 3 to 10 at gain 1, dB | bins 3 to 10 as the show read them |\n"
        "|---|---|---|---|---|---|\n");
    for (const std::string& line : black_lines) std::printf("%s\n", line.c_str());
  }
  return all_met ? 0 : 1;
}
