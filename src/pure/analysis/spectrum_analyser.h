#pragma once
// The spectrum of one window of music: 1024 mono samples at 44100 Hz in, 512
// magnitudes out. Pure computation, shared by the live player and the offline
// analyser so that both give the same bytes for the same samples.
//
// Contract of compute():
//   - input: `analysis_window` (1024) mono samples, oldest first, nominally
//     in -1..1;
//   - the samples are multiplied by a periodic Hann window
//     w[n] = 0.5 - 0.5 cos(2 pi n / 1024) and transformed with a real FFT;
//   - bin k (0..511) is |X[k]| x 4 / 1024, so a sine of amplitude A whose
//     frequency is k x 44100 / 1024 reads A in bin k (and A/2 in bins k-1 and
//     k+1, the width of the Hann main lobe);
//   - every bin is multiplied by the analyser's gain (1 unless set_gain says
//     otherwise; track_level.h chooses it per track), in double precision;
//   - every value is clamped to 0..1.
// The transform is the build's RealFft (real_fft.h: FFTW natively, kissfft
// in the web page), made once per analyser, so the result is the same from
// run to run and does not depend on the vector extensions of the CPU. One
// analyser may be used by one thread at a time; separate analysers may run
// on separate threads.
#include <span>

#include "spectrum/spectrum.h"

namespace vexmorine {

// The rate every spectrum is taken at is analysis_rate (spectrum/spectrum.h).
// Samples in one analysis window.
inline constexpr int analysis_window = 1024;

class SpectrumAnalyser {
 public:
  SpectrumAnalyser();
  ~SpectrumAnalyser();
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  // `samples` must hold exactly analysis_window values.
  void compute(std::span<const float> samples, Spectrum& spectrum);

  // The level applied to every bin before the clamp; 1 at construction.
  void set_gain(float gain) { gain_ = gain; }
  float gain() const { return gain_; }

 private:
  struct Plan;
  Plan* plan_;
  float gain_ = 1.0f;
};

}  // namespace vexmorine
