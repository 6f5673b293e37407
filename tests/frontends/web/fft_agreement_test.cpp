// The web page's FFT (RealFft by kissfft, real_fft_kissfft.cpp, from the
// kissfft flavour of the analysis library) against FFTW's single-precision
// transform as the native RealFft plans it (real_fft_fftw.cpp), on the
// windows the analyser transforms: Hann-windowed 1024-sample blocks of
// synthetic music-like signals. Both give the same spectrum to within
// `spectrum_tolerance` (in spectrum units, 0..1 full scale), not to the last
// bit; the largest difference found is printed for the record.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "analysis/real_fft.h"

namespace vexmorine {
namespace {

constexpr int window_size = 1024;
constexpr double pi = 3.141592653589793238462643383279502884;
// A bin of full-scale amplitude reads 1; under two float roundings of that
// (the largest difference found is below 4e-8).
constexpr double spectrum_tolerance = 1e-7;

struct SignalCase {
  std::string name;
  std::function<float(int)> sample;
};

std::vector<SignalCase> signal_cases() {
  return {
      {"bin_centred_sine", [](int n) { return static_cast<float>(0.9 * std::sin(2 * pi * 5 * n / window_size)); }},
      {"sine_between_bins", [](int n) { return static_cast<float>(0.5 * std::sin(2 * pi * 7.37 * n / window_size)); }},
      {"quiet_bass_chord",
       [](int n) {
         return static_cast<float>(0.01 * std::sin(2 * pi * 130.8 * n / 44100) +
                                   0.01 * std::sin(2 * pi * 196 * n / 44100) +
                                   0.01 * std::sin(2 * pi * 329.6 * n / 44100));
       }},
      {"full_scale_square", [](int n) { return (n / 37) % 2 == 0 ? 1.0f : -1.0f; }},
      {"noise",
       [](int n) {
         // A fixed linear congruential sequence, -1..1.
         std::uint32_t state = 12345u + static_cast<std::uint32_t>(n) * 2654435761u;
         state = state * 1664525u + 1013904223u;
         return static_cast<float>(state) / 2147483648.0f - 1.0f;
       }},
  };
}

class FftAgreement : public testing::TestWithParam<SignalCase> {};

TEST_P(FftAgreement, SpectrumWithinToleranceOfFftw) {
  std::vector<float> windowed(window_size);
  for (int n = 0; n < window_size; ++n) {
    const auto hann = static_cast<float>(0.5 - 0.5 * std::cos(2 * pi * n / window_size));
    windowed[n] = GetParam().sample(n) * hann;
  }
  RealFft web_fft(window_size);
  std::ranges::copy(windowed, web_fft.input().begin());
  const std::span<const std::complex<float>> web_bins = web_fft.transform();
  ASSERT_EQ(web_bins.size(), static_cast<std::size_t>(window_size / 2 + 1));
  float* fftw_input = fftwf_alloc_real(window_size);
  fftwf_complex* fftw_bins = fftwf_alloc_complex(window_size / 2 + 1);
  const fftwf_plan plan =
      fftwf_plan_dft_r2c_1d(window_size, fftw_input, fftw_bins, FFTW_ESTIMATE | FFTW_NO_SIMD | FFTW_DESTROY_INPUT);
  std::copy(windowed.begin(), windowed.end(), fftw_input);
  fftwf_execute(plan);

  // The analyser's magnitude: |X[k]| x 4 / 1024 in double.
  const auto magnitude = [](float re, float im) {
    return std::sqrt(double{re} * re + double{im} * im) * 4.0 / window_size;
  };
  double largest = 0;
  int equal_bins = 0;
  for (int k = 0; k <= window_size / 2; ++k) {
    const double web = magnitude(web_bins[k].real(), web_bins[k].imag());
    const double fftw = magnitude(fftw_bins[k][0], fftw_bins[k][1]);
    largest = std::max(largest, std::abs(web - fftw));
    equal_bins += static_cast<float>(web) == static_cast<float>(fftw);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(fftw_bins);
  fftwf_free(fftw_input);
  std::cout << GetParam().name << ": largest spectrum difference " << largest << ", " << equal_bins
            << " of 513 bins equal as floats\n";
  EXPECT_LE(largest, spectrum_tolerance);
}

INSTANTIATE_TEST_SUITE_P(Signals, FftAgreement, testing::ValuesIn(signal_cases()),
                         [](const testing::TestParamInfo<SignalCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace vexmorine
