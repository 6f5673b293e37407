#pragma once
// The level of the spectrum for one track: one gain that every spectrum bin
// is multiplied by before the clamp to 0..1, the same for every bin (a level,
// not an equaliser), so that the colours follow the music's timbre whatever
// the loudness it was mastered at. The arithmetic (tags, band level, gain,
// the scan's layout) is pure, in track_level.cpp, which the web page's build
// compiles too; find_track_level, which decodes the file, is
// decoding/track_level_scan.h, native only.
//
// The show reads bins 3 to 10 (130 to 470 Hz). Its tint multiplies each
// colour by S[lighting] x (1 - S[darkening]) (spectrum/tint_bins.h): the
// picture brightens with the level until the darkening bins near the clamp,
// then darkens. So the band level is measured on those bins, the mean of
// S[k] over darkening_bins: whatever the tilt of the music's spectrum, the
// picture is brightest at about the same band level. A mastered mix reads
// about 0.005 to 0.02 there at gain 1.
// The gain comes from the first of:
//   1. the track's REPLAYGAIN_TRACK_GAIN tag (a Vorbis or Opus comment, an
//      ID3 TXXX frame, a FLAC or M4A tag: music_stream.h; "-7.5 dB", the gain
//      that brings the track to the ReplayGain reference loudness), else its
//      Opus R128_TRACK_GAIN tag (parse_r128_gain_db):
//        gain = replaygain_reference_gain x 10^(tag / 20);
//   2. a bounded scan, the band level: the spectrum of every successive
//      (not overlapping) window of 1024 mono samples, as the show computes
//      it, its band level (band_level below), averaged over all windows, of
//      the whole track when it lasts at most scan_excerpts x
//      scan_excerpt_seconds (or its length is unknown: then of that much of
//      its start), else of scan_excerpts excerpts of scan_excerpt_seconds
//      evenly spread from its start to its end (each where the container
//      seeks to, the same on every run), so the scan takes the same time
//      for a 4-minute track and a 10-hour one:
//        gain = band_level_target / band level;
//      a file at another rate than 44100 Hz is brought to it for this pass
//      by linear interpolation rather than the player's windowed sinc: four
//      times quicker on a 48 kHz file, and the same level within 0.1 dB, as
//      the bins the show reads lie far below the rates involved;
//   3. a silent track, or one that cannot be read: gain 1.
// The gain is then clamped to lowest_track_gain_db..highest_track_gain_db.
// It is where the automatic level (auto_level.h) starts, which then follows
// the music. Every step is deterministic: the same file gives the same gain
// to the bit, for the live player and for the offline renderer alike.
#include <optional>
#include <string>
#include <string_view>

#include "spectrum/spectrum.h"
#include "spectrum/tint_bins.h"

namespace vexmorine {

// The band level that a track's own gain brings it to: the reference point
// from which the automatic level starts (auto_level.h), whose knob then
// chooses the band level aimed for.
inline constexpr double band_level_target = 0.6;
// The gain of a track at the ReplayGain reference loudness (-18 LUFS): the
// median, over a corpus of 13 mastered tracks, of the measured gain referred
// to that loudness (from 26.6 to 34.6 dB).
inline constexpr double replaygain_reference_gain_db = 32.0;
// The scan's extent: 32 s of audio at most, about 0.1 s of decoding.
inline constexpr int scan_excerpts = 8;
inline constexpr double scan_excerpt_seconds = 4.0;
// Below this band level a track counts as silent: nothing to measure.
inline constexpr double silent_band_level = 1e-7;
// Bounds of the track's own gain, before the user's setting: a near-silent
// track is not blown up into noise, and a track louder than full scale in
// the bands is still turned down.
inline constexpr double lowest_track_gain_db = -20.0;
inline constexpr double highest_track_gain_db = 60.0;

struct TrackLevel {
  enum class Source { replaygain, measured, none };
  Source source = Source::none;
  // The track's own gain in dB, already clamped.
  double gain_db = 0.0;
  // The band level the measurement found (0 unless measured).
  double band_level = 0.0;
};

// The value of a REPLAYGAIN_TRACK_GAIN tag in dB: a decimal number,
// optionally signed, optionally followed by spaces and "dB" in any case.
// Nothing for anything else.
std::optional<double> parse_replaygain_db(std::string_view text);

// An Opus R128_TRACK_GAIN tag as a ReplayGain value in dB: a whole number of
// 1/256 dB (Q7.8) that brings the track to -23 LUFS, plus the 5 dB from
// there to the ReplayGain reference loudness (-18 LUFS). Nothing for
// anything else.
inline constexpr double r128_to_replaygain_db = 5.0;
std::optional<double> parse_r128_gain_db(std::string_view text);
// The band level of one spectrum: the mean of its darkening bins.
double band_level(const Spectrum& spectrum);

// Accumulates the band level of successive spectra (computed at gain 1).
class BandLevelMeter {
 public:
  void add(const Spectrum& spectrum);
  // Mean of the per-window band levels; 0 before any window.
  double level() const;
  long windows() const { return windows_; }

 private:
  double sum_ = 0.0;
  long windows_ = 0;
};

// The gain in dB that brings `band_level` to band_level_target, clamped;
// 0 for a silent track.
double measured_gain_db(double band_level);

// The level a scan that found `band_level` gives: Source::measured with its
// gain, or Source::none for a silent track.
TrackLevel measured_track_level(double band_level);

// Whether a track of `duration_seconds` is scanned in excerpts rather than
// from its start, and where excerpt `excerpt` (0 to scan_excerpts - 1)
// starts then, in seconds.
bool scanned_in_excerpts(double duration_seconds);
double scan_excerpt_start(double duration_seconds, int excerpt);

}  // namespace vexmorine
