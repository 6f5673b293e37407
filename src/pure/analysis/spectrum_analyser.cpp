#include "analysis/spectrum_analyser.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "analysis/real_fft.h"

namespace vexmorine {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

}  // namespace

struct SpectrumAnalyser::Plan {
  RealFft fft{analysis_window};
  float window[analysis_window] = {};
};

SpectrumAnalyser::SpectrumAnalyser() : plan_(new Plan) {
  for (int n = 0; n < analysis_window; ++n) {
    plan_->window[n] = static_cast<float>(0.5 - 0.5 * std::cos(two_pi * n / analysis_window));
  }
}

SpectrumAnalyser::~SpectrumAnalyser() { delete plan_; }

void SpectrumAnalyser::compute(std::span<const float> samples, Spectrum& spectrum) {
  assert(samples.size() == static_cast<std::size_t>(analysis_window));
  const std::span<float> input = plan_->fft.input();
  for (int n = 0; n < analysis_window; ++n) {
    input[n] = samples[n] * plan_->window[n];
  }
  const std::span<const std::complex<float>> bins = plan_->fft.transform();
  // The Hann window sums to 1024 / 2, so a bin-centred sine of amplitude A
  // gives |X[k]| = A x 1024 / 4.
  constexpr double scale = 4.0 / analysis_window;
  const double gain = gain_;
  for (int k = 0; k < spectrum_bins; ++k) {
    const double re = bins[k].real();
    const double im = bins[k].imag();
    // At gain 1 the product is exact: the same bits as without a level.
    const auto magnitude = static_cast<float>(std::sqrt(re * re + im * im) * scale * gain);
    spectrum[k] = std::clamp(magnitude, 0.0f, 1.0f);
  }
}

}  // namespace vexmorine
