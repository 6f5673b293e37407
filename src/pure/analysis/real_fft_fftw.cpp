// RealFft (real_fft.h) by FFTW, single precision. The plan is made once per
// RealFft, by the estimating planner and without SIMD codelets: the same
// samples give the same bits from run to run and whatever the vector
// extensions of the CPU, and a transform of a thousand samples costs
// microseconds either way.
#include <fftw3.h>

#include <cstddef>
#include <mutex>

#include "analysis/real_fft.h"

namespace vexmorine {
namespace {

// FFTW's planner keeps global state and is not thread-safe; executing a plan
// is. RealFfts may be made and destroyed on different threads.
std::mutex planner_mutex;

}  // namespace

struct RealFft::Engine {
  std::size_t size = 0;
  float* input = nullptr;               // FFTW-aligned
  std::complex<float>* bins = nullptr;  // FFTW-aligned, size / 2 + 1
  fftwf_plan plan = nullptr;
};

RealFft::RealFft(int size) : engine_(std::make_unique<Engine>()) {
  Engine& e = *engine_;
  e.size = static_cast<std::size_t>(size);
  const std::lock_guard lock(planner_mutex);
  e.input = fftwf_alloc_real(e.size);
  // std::complex<float> has fftwf_complex's layout (two floats, real first),
  // which FFTW's manual allows to pass for it.
  e.bins = static_cast<std::complex<float>*>(fftwf_malloc((e.size / 2 + 1) * sizeof(std::complex<float>)));
  e.plan = fftwf_plan_dft_r2c_1d(size, e.input, reinterpret_cast<fftwf_complex*>(e.bins),
                                 FFTW_ESTIMATE | FFTW_NO_SIMD | FFTW_DESTROY_INPUT);
}

RealFft::~RealFft() {
  const std::lock_guard lock(planner_mutex);
  fftwf_destroy_plan(engine_->plan);
  fftwf_free(engine_->bins);
  fftwf_free(engine_->input);
}

std::span<float> RealFft::input() { return {engine_->input, engine_->size}; }

std::span<const std::complex<float>> RealFft::transform() {
  fftwf_execute(engine_->plan);
  return {engine_->bins, engine_->size / 2 + 1};
}

}  // namespace vexmorine
