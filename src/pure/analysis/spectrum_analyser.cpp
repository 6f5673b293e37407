#include "analysis/spectrum_analyser.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>

namespace vexmorine {
namespace {

// The FFTW planner keeps global state and is not thread-safe; executing a
// plan is. Players and analysers may be built on different threads.
std::mutex planner_mutex;

constexpr int bin_count = analysis_window / 2 + 1;
constexpr double two_pi = 6.283185307179586476925286766559;

}  // namespace

struct SpectrumAnalyser::Plan {
  float* input = nullptr;           // windowed samples, FFTW-aligned
  fftwf_complex* output = nullptr;  // bins 0..512
  fftwf_plan plan = nullptr;
  float window[analysis_window] = {};
};

SpectrumAnalyser::SpectrumAnalyser() : plan_(new Plan) {
  for (int n = 0; n < analysis_window; ++n) {
    plan_->window[n] = static_cast<float>(0.5 - 0.5 * std::cos(two_pi * n / analysis_window));
  }
  std::lock_guard lock(planner_mutex);
  plan_->input = fftwf_alloc_real(analysis_window);
  plan_->output = fftwf_alloc_complex(bin_count);
  // No SIMD: the scalar codelets give the same bits on every x86-64 CPU, and
  // a 1024-point transform costs microseconds either way.
  plan_->plan = fftwf_plan_dft_r2c_1d(analysis_window, plan_->input, plan_->output,
                                      FFTW_ESTIMATE | FFTW_NO_SIMD | FFTW_DESTROY_INPUT);
}

SpectrumAnalyser::~SpectrumAnalyser() {
  {
    std::lock_guard lock(planner_mutex);
    fftwf_destroy_plan(plan_->plan);
    fftwf_free(plan_->output);
    fftwf_free(plan_->input);
  }
  delete plan_;
}

void SpectrumAnalyser::compute(std::span<const float> samples, Spectrum& spectrum) {
  assert(samples.size() == static_cast<std::size_t>(analysis_window));
  for (int n = 0; n < analysis_window; ++n) {
    plan_->input[n] = samples[n] * plan_->window[n];
  }
  fftwf_execute(plan_->plan);
  // The Hann window sums to 1024 / 2, so a bin-centred sine of amplitude A
  // gives |X[k]| = A x 1024 / 4.
  constexpr double scale = 4.0 / analysis_window;
  const double gain = gain_;
  for (int k = 0; k < spectrum_bins; ++k) {
    const double re = plan_->output[k][0];
    const double im = plan_->output[k][1];
    // At gain 1 the product is exact: the same bits as without a level.
    const auto magnitude = static_cast<float>(std::sqrt(re * re + im * im) * scale * gain);
    spectrum[k] = std::clamp(magnitude, 0.0f, 1.0f);
  }
}

}  // namespace vexmorine
