/*
 * Works out a playback gain for a music track, either from its REPLAYGAIN_TRACK_GAIN comment or by
 * measuring the file. The measurement decodes the whole stream and folds it to mono. Other rates
 * are brought to 44100 Hz by linear interpolation. Each whole analysis window then goes through
 * SpectrumAnalyser, and BandLevelMeter averages three of its bands; measured_gain_db turns that
 * average into a clamped gain.
 */
#include "audio/track_level.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>

#include "audio/channel_mix.h"
#include "audio/ogg_stream.h"
#include "audio/spectrum_analyser.h"

namespace vexmorine {
namespace {

// Frames decoded at a time by the scan.
constexpr int scan_block = 4096;
// Below this band level a track counts as silent: nothing to measure.
constexpr double silent_band_level = 1e-7;

}  // namespace

// Accepts an optional sign, a fixed-point number and an optional dB unit in any case, padded by
// spaces or tabs: "+3.5 dB" gives 3.5, while "+-2", "1e3" or "3.5 LU" give nothing.
std::optional<double> parse_replaygain_db(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  // from_chars takes no leading '+'.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
  while (!unit.empty() && is_space(unit.front())) unit.remove_prefix(1);
  while (!unit.empty() && is_space(unit.back())) unit.remove_suffix(1);
  const bool decibels = unit.size() == 2 && std::tolower(static_cast<unsigned char>(unit[0])) == 'd' &&
                        std::tolower(static_cast<unsigned char>(unit[1])) == 'b';
  if (!unit.empty() && !decibels) return std::nullopt;
  return value;
}

// The mean of bands 7, 9 and 10, summed in double.
double band_level(const Spectrum& spectrum) { return (double{spectrum[7]} + spectrum[9] + spectrum[10]) / 3.0; }

void BandLevelMeter::add(const Spectrum& spectrum) {
  sum_ += band_level(spectrum);
  ++windows_;
}

// Mean band level over all windows added; 0 before any.
double BandLevelMeter::level() const { return windows_ > 0 ? sum_ / static_cast<double>(windows_) : 0.0; }

double measured_gain_db(double band_level) {
  // The negated test also sends NaN to 0 dB. A level one tenth of the target gives 20 x log10(10)
  // = 20 dB before clamping.
  if (!(band_level > silent_band_level)) return 0.0;
  const double gain_db = 20.0 * std::log10(band_level_target / band_level);
  return std::clamp(gain_db, lowest_track_gain_db, highest_track_gain_db);
}

TrackLevel find_track_level(const std::string& path) {
  TrackLevel level;
  OggStream stream;
  std::string reason;
  // An unreadable file gives the default-constructed level.
  if (!stream.open(path, reason)) return level;
  if (const std::optional<std::string> tag = stream.comment("REPLAYGAIN_TRACK_GAIN")) {
    if (const std::optional<double> tag_db = parse_replaygain_db(*tag)) {
      level.source = TrackLevel::Source::replaygain;
      // The tag is taken relative to replaygain_reference_gain_db, and the sum is clamped to the
      // same range as a measured gain.
      level.gain_db = std::clamp(replaygain_reference_gain_db + *tag_db, lowest_track_gain_db, highest_track_gain_db);
      return level;
    }
  }

  // Whole windows only: a last piece shorter than a window is left out.
  SpectrumAnalyser analyser;
  BandLevelMeter meter;
  Spectrum spectrum{};
  std::array<float, analysis_window> window{};
  int filled = 0;
  // Windows do not overlap: each full one is analysed and the fill restarts at 0.
  const auto take = [&](float sample) {
    window[filled++] = sample;
    if (filled == analysis_window) {
      analyser.compute(window, spectrum);
      meter.add(spectrum);
      filled = 0;
    }
  };

  std::array<float, 2 * scan_block> stereo{};
  std::array<float, scan_block> mono{};
  int rate = 0;
  int link_rate = 0;
  std::int64_t next_output = 0;  // of the current link, at 44100 Hz
  std::int64_t input_seen = 0;   // frames of the current link before `mono`
  float last_input = 0.0f;       // frame input_seen - 1
  while (const int frames = stream.read_unconverted(stereo.data(), scan_block, rate)) {
    mix_to_mono(stereo.data(), std::span<float>(mono.data(), static_cast<std::size_t>(frames)));
    if (rate == analysis_rate) {
      for (int i = 0; i < frames; ++i) take(mono[i]);
      continue;
    }
    // A new rate restarts the interpolation at the first output frame of that link.
    if (rate != link_rate) {
      link_rate = rate;
      next_output = 0;
      input_seen = 0;
      last_input = 0.0f;
    }
    // Output frame n lies at input position n x rate / 44100, between input
    // frames i and i + 1: interpolated once both are decoded.
    for (;;) {
      // At 22050 Hz, output frame 3 has position 66150, i = 1 and fraction 0.5: the midpoint of
      // input frames 1 and 2.
      const std::int64_t position = next_output * rate;
      const std::int64_t i = position / analysis_rate;
      // Stops when input frame i + 1 is not yet decoded; that output frame is produced from the
      // next block.
      if (i + 1 >= input_seen + frames) break;
      const double fraction = static_cast<double>(position % analysis_rate) / analysis_rate;
      // Only i = input_seen - 1 can fall before this block, and last_input holds that frame.
      const double before = i < input_seen ? last_input : mono[static_cast<std::size_t>(i - input_seen)];
      const double after = mono[static_cast<std::size_t>(i + 1 - input_seen)];
      take(static_cast<float>(before + (after - before) * fraction));
      ++next_output;
    }
    last_input = mono[static_cast<std::size_t>(frames - 1)];
    input_seen += frames;
  }
  level.band_level = meter.level();
  // A silent track keeps the default source and gain, with only band_level set.
  if (level.band_level > silent_band_level) {
    level.source = TrackLevel::Source::measured;
    level.gain_db = measured_gain_db(level.band_level);
  }
  return level;
}

}  // namespace vexmorine
