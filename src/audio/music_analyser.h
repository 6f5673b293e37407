#pragma once
// Offline spectrum of a music file: the spectrum the live player would give at
// a given show time, computed from the decoded stream, reproducible to the
// byte. Used by `vexmorine render --music`.
#include <memory>
#include <string>

#include "audio/spectrum.h"

namespace vexmorine {

class MusicAnalyser {
 public:
  MusicAnalyser();
  ~MusicAnalyser();
  MusicAnalyser(const MusicAnalyser&) = delete;
  MusicAnalyser& operator=(const MusicAnalyser&) = delete;

  // Opens the file; false with the reason when it is not a readable Ogg Vorbis
  // stream.
  bool open(const std::string& path, std::string& reason);

  // The spectrum heard at `seconds` from the start of playback. Times must not
  // go backwards between calls (the stream is decoded forwards only). After
  // the end of the stream the spectrum is zero.
  const Spectrum& spectrum_at(double seconds);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
