/*
 * Turns loudness tags and measured band levels into a track gain in dB and lays out the excerpt
 * scan. The two tag parsers yield a ReplayGain-style value or nothing. band_level and
 * BandLevelMeter average the darkening bins over windows, and measured_gain_db and
 * measured_track_level map that mean to a clamped gain.
 */
#include "analysis/track_level.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "text/decimal.h"

namespace vexmorine {

std::optional<double> parse_replaygain_db(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  // The number, without an exponent, up to the unit.
  const std::size_t number_end = std::min(text.find_first_not_of("+-.0123456789"), text.size());
  const std::optional<double> value = parse_decimal(text.substr(0, number_end));
  if (!value) return std::nullopt;
  std::string_view unit = text.substr(number_end);
  while (!unit.empty() && is_space(unit.front())) unit.remove_prefix(1);
  while (!unit.empty() && is_space(unit.back())) unit.remove_suffix(1);
  const bool decibels = unit.size() == 2 && std::tolower(static_cast<unsigned char>(unit[0])) == 'd' &&
                        std::tolower(static_cast<unsigned char>(unit[1])) == 'b';
  if (!unit.empty() && !decibels) return std::nullopt;
  return value;
}

std::optional<double> parse_r128_gain_db(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < -32768 || value > 32767) return std::nullopt;
  // A tag of -512 means -2 dB to reach -23 LUFS, so it becomes 3 dB as a ReplayGain value.
  return value / 256.0 + r128_to_replaygain_db;
}

double band_level(const Spectrum& spectrum) {
  double sum = 0.0;
  for (const int bin : darkening_bins) sum += spectrum[static_cast<std::size_t>(bin)];
  return sum / static_cast<double>(darkening_bins.size());
}

void BandLevelMeter::add(const Spectrum& spectrum) {
  sum_ += band_level(spectrum);
  ++windows_;
}

double BandLevelMeter::level() const { return windows_ > 0 ? sum_ / static_cast<double>(windows_) : 0.0; }

double measured_gain_db(double band_level) {
  // The test is written negated so that NaN also counts as silent.
  if (!(band_level > silent_band_level)) return 0.0;
  // A band level of 0.006 gives 20 log10(100) = 40 dB.
  const double gain_db = 20.0 * std::log10(band_level_target / band_level);
  return std::clamp(gain_db, lowest_track_gain_db, highest_track_gain_db);
}

TrackLevel measured_track_level(double band_level) {
  TrackLevel level;
  level.band_level = band_level;
  if (band_level > silent_band_level) {
    level.source = TrackLevel::Source::measured;
    level.gain_db = measured_gain_db(band_level);
  }
  return level;
}

bool scanned_in_excerpts(double duration_seconds) { return duration_seconds > scan_excerpts * scan_excerpt_seconds; }

double scan_excerpt_start(double duration_seconds, int excerpt) {
  // The excerpts start evenly from 0 to the duration minus one excerpt length, so the last one
  // ends at the end of the track: for 600 s, excerpt 7 starts at 596 s.
  return (duration_seconds - scan_excerpt_seconds) * excerpt / (scan_excerpts - 1);
}

}  // namespace vexmorine
