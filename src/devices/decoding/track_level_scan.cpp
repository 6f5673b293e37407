// The track level's scan of a file: decoding through MusicStream, so native
// only; the arithmetic it shares with the web page is in track_level.cpp.
#include "decoding/track_level_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "analysis/channel_mix.h"
#include "analysis/spectrum_analyser.h"
#include "decoding/music_stream.h"

namespace vexmorine {
namespace {

// Frames decoded at a time by the scan.
constexpr int scan_block = 4096;

}  // namespace

namespace {

// The band level of decoded stretches of a track, each brought to 44100 Hz
// by linear interpolation and cut into whole windows (a last piece shorter
// than a window is left out).
class BandLevelScan {
 public:
  // Reads up to `seconds` of the stream from where it is.
  void take_from(MusicStream& stream, double seconds) {
    filled_ = 0;
    int rate = 0;
    int link_rate = 0;
    std::int64_t next_output = 0;  // of the current stretch, at 44100 Hz
    std::int64_t input_seen = 0;   // frames of the current stretch before `mono_`
    float last_input = 0.0f;       // frame input_seen - 1
    double taken = 0.0;
    while (taken < seconds) {
      const int frames = stream.read_unconverted(stereo_.data(), scan_block, rate);
      if (frames == 0) break;
      taken += static_cast<double>(frames) / rate;
      mix_to_mono(stereo_.data(), std::span<float>(mono_.data(), static_cast<std::size_t>(frames)));
      if (rate == analysis_rate) {
        for (int i = 0; i < frames; ++i) take(mono_[static_cast<std::size_t>(i)]);
        continue;
      }
      if (rate != link_rate) {
        link_rate = rate;
        next_output = 0;
        input_seen = 0;
        last_input = 0.0f;
      }
      // Output frame n lies at input position n x rate / 44100, between input
      // frames i and i + 1: interpolated once both are decoded.
      for (;;) {
        const std::int64_t position = next_output * rate;
        const std::int64_t i = position / analysis_rate;
        if (i + 1 >= input_seen + frames) break;
        const double fraction = static_cast<double>(position % analysis_rate) / analysis_rate;
        const double before = i < input_seen ? last_input : mono_[static_cast<std::size_t>(i - input_seen)];
        const double after = mono_[static_cast<std::size_t>(i + 1 - input_seen)];
        take(static_cast<float>(before + (after - before) * fraction));
        ++next_output;
      }
      last_input = mono_[static_cast<std::size_t>(frames - 1)];
      input_seen += frames;
    }
  }

  const BandLevelMeter& meter() const { return meter_; }

 private:
  void take(float sample) {
    window_[static_cast<std::size_t>(filled_++)] = sample;
    if (filled_ == analysis_window) {
      analyser_.compute(window_, spectrum_);
      meter_.add(spectrum_);
      filled_ = 0;
    }
  }

  SpectrumAnalyser analyser_;
  BandLevelMeter meter_;
  Spectrum spectrum_{};
  std::array<float, analysis_window> window_{};
  int filled_ = 0;
  std::array<float, 2 * scan_block> stereo_{};
  std::array<float, scan_block> mono_{};
};

}  // namespace

TrackLevel find_track_level(const std::string& path) {
  TrackLevel level;
  MusicStream stream;
  std::string reason;
  if (!stream.open(path, reason)) return level;
  std::optional<double> tag_db;
  if (const std::optional<std::string> tag = stream.tag("REPLAYGAIN_TRACK_GAIN")) tag_db = parse_replaygain_db(*tag);
  if (!tag_db) {
    if (const std::optional<std::string> tag = stream.tag("R128_TRACK_GAIN")) tag_db = parse_r128_gain_db(*tag);
  }
  if (tag_db) {
    level.source = TrackLevel::Source::replaygain;
    level.gain_db = std::clamp(replaygain_reference_gain_db + *tag_db, lowest_track_gain_db, highest_track_gain_db);
    return level;
  }

  BandLevelScan scan;
  const double duration = stream.duration_seconds();
  if (scanned_in_excerpts(duration)) {
    // A long track: excerpts evenly spread from its start to its end, so the
    // time the scan takes does not grow with the track.
    for (int excerpt = 0; excerpt < scan_excerpts; ++excerpt) {
      if (excerpt > 0 && !stream.seek_unconverted(scan_excerpt_start(duration, excerpt))) break;
      scan.take_from(stream, scan_excerpt_seconds);
    }
  } else {
    scan.take_from(stream, scan_excerpts * scan_excerpt_seconds);
  }
  return measured_track_level(scan.meter().level());
}

}  // namespace vexmorine
