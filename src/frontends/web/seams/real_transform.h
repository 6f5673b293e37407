#pragma once
// The forward real FFT of the web page, by kissfft (Debian's libkissfft-dev,
// the header-only kissfft.hh): `size` (even) float samples in, the
// size / 2 + 1 bins out as FFTW lays them (re, im pairs),
// X[k] = sum x[j] e^(-2 pi i j k / size), unscaled.
//
// The transform runs in double precision: the samples widened from float,
// the bins rounded to float once at the end. The bins are so within a few
// float roundings of FFTW's single-precision ones, not equal to the last bit;
// tests/frontends/web/fft_agreement_test.cpp measures how far. Nothing allocates in
// run().
#include <complex>
#include <cstddef>
#include <kissfft/kissfft.hh>
#include <vector>

namespace vexmorine::web {

class RealTransform {
 public:
  // A real transform of 2 m samples is a complex one of m values.
  explicit RealTransform(int size)
      : transform_(static_cast<std::size_t>(size / 2), false),
        samples_(static_cast<std::size_t>(size)),
        bins_(static_cast<std::size_t>(size / 2)) {}

  // `samples` holds size values; `bins` receives size / 2 + 1 pairs.
  void run(const float* samples, float (*bins)[2]) {
    for (std::size_t j = 0; j < samples_.size(); ++j) samples_[j] = samples[j];
    transform_.transform_real(samples_.data(), bins_.data());
    // transform_real packs the two real bins, 0 and size / 2, into bins_[0].
    const std::size_t half = bins_.size();
    bins[0][0] = static_cast<float>(bins_[0].real());
    bins[0][1] = 0.0f;
    bins[half][0] = static_cast<float>(bins_[0].imag());
    bins[half][1] = 0.0f;
    for (std::size_t k = 1; k < half; ++k) {
      bins[k][0] = static_cast<float>(bins_[k].real());
      bins[k][1] = static_cast<float>(bins_[k].imag());
    }
  }

 private:
  kissfft<double> transform_;
  std::vector<double> samples_;
  std::vector<std::complex<double>> bins_;
};

}  // namespace vexmorine::web
