#pragma once
// Offline spectrum of a music file: the spectrum the live player would give at
// a given show time, computed from the decoded stream, reproducible to the
// byte. Used by `vexmorine render --music`.
#include <memory>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

class MusicAnalyser {
 public:
  MusicAnalyser();
  ~MusicAnalyser();
  MusicAnalyser(const MusicAnalyser&) = delete;
  MusicAnalyser& operator=(const MusicAnalyser&) = delete;

  // Opens the file; false with the reason when it is not readable audio
  // (music_stream.h).
  bool open(const std::string& path, std::string& reason);
  // The same for a list of tracks played back to back and over again, as
  // the live player plays it (music_sequence.h).
  bool open(const std::vector<std::string>& tracks, std::string& reason);

  // Notes on the tracks skipped so far, one line each.
  const std::vector<std::string>& skipped_tracks() const;

  // The spectrum heard at `seconds` from the start of playback. Times must not
  // go backwards between calls (the stream is decoded forwards only). The
  // tracks play over and over (music_sequence.h); once none of them plays
  // any more the spectrum is zero.
  //
  // "Heard at t" is the spectrum (spectrum_analyser.h) of the 1024 mono
  // samples at 44100 Hz that end just before sample floor(t x 44100), that
  // is samples floor(t x 44100) - 1024 to floor(t x 44100) - 1 of the stream
  // as the player sends it to the device (decoded, folded to stereo,
  // resampled to 44100 Hz, then (L + R) / 2). Samples before the start and
  // after the stream ends are silence, so t <= 0 gives zeros. The live player gives
  // the same values for the same samples. An earlier time than the last one
  // is still answered correctly, by decoding again from the start.
  // The reference stays valid until the next call; before a successful
  // open() the spectrum is zero.
  const Spectrum& spectrum_at(double seconds);

  // Where the automatic level of the spectrum (auto_level.h) starts and what
  // it aims for, as MusicPlayer::set_level; until set, no level: gain 1.
  // Kept across open(); the stream is analysed again from its start.
  void set_level(const LevelStart& start);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
