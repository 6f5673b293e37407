#pragma once
// The spectrum that drives the show: 512 band magnitudes from 0 to 1, lowest
// frequency first; bin k is centred on k x 44100 / 1024 Hz. The show reads
// bins 3 to 10 only.
//
// A SpectrumSource is whatever the picture reads the spectrum from: the live
// player, a scripted feed, or a fixed spectrum in a test. Each read is a fresh
// one: the live source may have moved on since the last.
#include <array>

namespace vexmorine {

// Rate at which every spectrum is taken, whatever the rate of the file or of
// the device: the show was tuned on a mixer running at this rate. The sound
// of a video is kept at it too.
inline constexpr int analysis_rate = 44100;

inline constexpr int spectrum_bins = 512;
using Spectrum = std::array<float, spectrum_bins>;

class SpectrumSource {
 public:
  virtual ~SpectrumSource() = default;
  // The current spectrum; the reference stays valid until the next call.
  virtual const Spectrum& read_spectrum() = 0;
};

// A source that gives the same spectrum on every read (silence by default).
class FixedSpectrum final : public SpectrumSource {
 public:
  Spectrum spectrum{};
  const Spectrum& read_spectrum() override { return spectrum; }
};

}  // namespace vexmorine
