// RealFft (real_fft.h) by kissfft, for the build that cannot link FFTW: the
// web page. The transform runs in double precision, the samples widened from
// float and each bin rounded to float once at the end, so the bins are within
// a few float roundings of FFTW's single-precision ones.
#include <cstddef>
#include <kissfft/kissfft.hh>
#include <vector>

#include "analysis/real_fft.h"

namespace vexmorine {

// A real transform of 2 m samples is a complex one of m values, unpacked.
struct RealFft::Engine {
  explicit Engine(std::size_t size) : transform(size / 2, false), input(size), samples(size), packed(size / 2) {}
  kissfft<double> transform;
  std::vector<float> input;
  std::vector<double> samples;
  std::vector<std::complex<double>> packed;
  std::vector<std::complex<float>> bins = std::vector<std::complex<float>>(packed.size() + 1);
};

RealFft::RealFft(int size) : engine_(std::make_unique<Engine>(static_cast<std::size_t>(size))) {}

RealFft::~RealFft() = default;

std::span<float> RealFft::input() { return engine_->input; }

std::span<const std::complex<float>> RealFft::transform() {
  Engine& e = *engine_;
  for (std::size_t j = 0; j < e.samples.size(); ++j) e.samples[j] = e.input[j];
  e.transform.transform_real(e.samples.data(), e.packed.data());
  // transform_real packs the two real bins, 0 and size / 2, into packed[0].
  const std::size_t half = e.packed.size();
  e.bins[0] = {static_cast<float>(e.packed[0].real()), 0.0f};
  e.bins[half] = {static_cast<float>(e.packed[0].imag()), 0.0f};
  for (std::size_t k = 1; k < half; ++k) {
    e.bins[k] = {static_cast<float>(e.packed[k].real()), static_cast<float>(e.packed[k].imag())};
  }
  return e.bins;
}

}  // namespace vexmorine
