#pragma once
// The automatic level: the gain that every spectrum bin is multiplied by
// (spectrum_analyser.h), following the loudness of the band the show reads so
// that quiet passages light the picture as well as loud ones. Pure: samples
// in, a gain out; no clock, no device.
//
// It is fed the mono samples at 44100 Hz that the spectrum is taken from, in
// order, in pieces of any size, and works on blocks of `level_block` (1024)
// samples counted from the first sample: the gain changes only when a block
// is complete, so the gain for a spectrum whose window ends at sample
// position P is a function of samples 0 .. P - 1 alone, whatever pieces they
// came in. The live player and the offline analyser feed it the same samples
// and so give the same gain, to the bit.
//
// Per block:
//   - silence: the block's RMS is below silence_floor_dbfs (-60 dBFS). The
//     gain is 0, so the picture is black, and the followers hold: the music
//     that comes next starts from the level before the silence;
//   - otherwise its band level b (track_level.h): the spectrum of the block
//     at gain 1 (Hann window, as the show takes it), the mean of bins 7, 9
//     and 10, whose (1 - S[k]) factors in the tint darken the picture;
//   - a loudness E follows b, smoothed over the beats: E += (b - E) x
//     (1 - exp(-block / loudness_seconds));
//   - the level L, in dB, follows 20 log10 E: towards a louder E with time
//     constant attack_seconds, towards a quieter one with release_seconds
//     (the time constants are those of LevelStart::timing);
//   - gain = 10^((target - L) / 20), where target is the band level of the
//     knob (level_target_db), clamped to lowest_auto_gain_db ..
//     highest_auto_gain_db.
// So, with track_level_timing, a passage 20 dB quieter is lifted to within
// 1 dB of its level in about 3 s, and a passage 10 dB louder is brought down
// in about 1.5 s; with live_level_timing, 30 dB quieter in under 3 s
// (tests/devices/audio/auto_level_test.cpp measures them).
//
// The start: L is the level at which the track's own gain (track_level.h, a
// ReplayGain tag or a scan) brings the band to the target, and E that same
// loudness: the first blocks of a track at its usual loudness change
// nothing. Without a track level (listening to a live source) the start is
// replaygain_reference_gain_db, the typical gain of mastered music; from
// there the level only moves towards the music, without overshoot.
#include <array>
#include <cstdint>
#include <span>

#include "analysis/spectrum_analyser.h"
#include "analysis/track_level.h"

namespace vexmorine {

// Samples per level block: 23.2 ms at 44100 Hz.
inline constexpr int level_block = 1024;
// Blocks below this RMS (re a full-scale square wave) are silence.
inline constexpr double silence_floor_dbfs = -60.0;
// Time constants of the followers, in seconds.
struct LevelTiming {
  double loudness_seconds;
  double attack_seconds;
  double release_seconds;
};
// For music files: changes of loudness within a track are followed
// unhurried, so a quiet passage stays a little darker for a moment.
inline constexpr LevelTiming track_level_timing{0.3, 0.3, 0.8};
// For a live source, where a quiet player, a new stream or a volume change
// must light the picture at once: within 3 s after a step of -30 dB.
inline constexpr LevelTiming live_level_timing{0.3, 0.3, 0.45};
// Bounds of the automatic gain in dB: a passage just above the silence floor
// is lifted at most this far, and a band at full scale still comes down.
inline constexpr double lowest_auto_gain_db = -20.0;
inline constexpr double highest_auto_gain_db = 60.0;

// The knob, `--level N`: how much light the music gives the picture, from
// lowest_level_knob (calm) to highest_level_knob, the default. Each step
// raises the target band level by level_step_db. The top is where, on a
// corpus of 13 mastered tracks, the picture is brightest or nearly so:
// a band level of -6 dB gives about the same mean brightness, -2 dB a
// darker picture on most tracks, as bins 7, 9 and 10 reach the clamp and
// their (1 - S[k]) factors put out the colours. Below the top, every step
// up gives a picture at least as bright.
inline constexpr int lowest_level_knob = 1;
inline constexpr int highest_level_knob = 10;
inline constexpr int default_level_knob = 10;
inline constexpr double level_step_db = 2.0;
// The band level, in dB, that the knob's top step brings the music to.
inline constexpr double highest_level_target_db = -8.0;

// The band level in dB that `knob` (clamped to the knob's range) aims for.
double level_target_db(int knob);

// The knob as given on the command line: a whole number within
// lowest_level_knob..highest_level_knob, nothing else.
bool parse_level_knob(const char* text, int& knob);

// Where the automatic level starts and what it aims for.
struct LevelStart {
  // The track's own gain (TrackLevel::gain_db) or, for a live source, the
  // typical gain of mastered music.
  double gain_db = replaygain_reference_gain_db;
  int knob = default_level_knob;
  LevelTiming timing = track_level_timing;
};

// Where the level of a live source starts: the typical gain of mastered
// music, with the faster followers of live_level_timing.
LevelStart live_level_start(int knob);

// Where the level starts for a track (find_track_level): its own gain, or
// the typical gain of mastered music when its level is unknown.
LevelStart level_start_for(const TrackLevel& track, int knob);

class AutoLevel {
 public:
  explicit AutoLevel(const LevelStart& start = {});
  AutoLevel(const AutoLevel&) = delete;
  AutoLevel& operator=(const AutoLevel&) = delete;

  // Back to the start, for a new stream.
  void restart(const LevelStart& start);

  // Aims for the band level of another knob (the live show's Up and Down);
  // the gain follows from the next complete block on, the followers going on
  // as they were.
  void set_knob(int knob) { target_db_ = level_target_db(knob); }

  // Feeds the next samples. When `gains` is not empty (it must then be as
  // long as `samples`), gains[i] receives gain() as it stands once samples[i]
  // is fed: the gain for a window that ends with that sample.
  void add(std::span<const float> samples, std::span<float> gains = {});

  // Feeds `count` samples of silence (zeros), in time independent of count.
  void add_silence(std::int64_t count);

  // The factor for a spectrum whose window ends with the last sample fed.
  float gain() const { return gain_; }
  // The level L in dB (band level at gain 1).
  double level_db() const { return level_db_; }

 private:
  void finish_block();

  SpectrumAnalyser analyser_;
  std::array<float, level_block> block_{};
  int filled_ = 0;
  double target_db_ = 0.0;
  LevelTiming timing_ = track_level_timing;
  double loudness_ = 0.0;
  double level_db_ = 0.0;
  float gain_ = 0.0f;
};

}  // namespace vexmorine
