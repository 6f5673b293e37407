#pragma once
// The part of FFTW's single-precision API that the spectrum analyser calls
// (audio/spectrum_analyser.cpp), answered by kissfft (Debian's
// libkissfft-dev, the header-only kissfft.hh), for builds that cannot link
// FFTW: the web page. The analyser compiles unchanged against it.
//
// Contract, as FFTW's for these calls:
//   - fftwf_plan_dft_r2c_1d(n, in, out, flags) plans a forward real transform
//     of n (even) samples from `in` to the n / 2 + 1 bins of `out`, unscaled,
//     X[k] = sum x[j] e^(-2 pi i j k / n); `flags` are accepted and ignored
//     (kissfft has one way to plan and no SIMD codelets);
//   - fftwf_execute(plan) reads `in` and writes `out`; `in` is kept;
//   - fftwf_alloc_real / fftwf_alloc_complex / fftwf_free / fftwf_destroy_plan
//     allocate and release.
// The transform runs in double precision, the samples widened from float and
// the bins rounded to float once at the end: the bins come within a few float
// roundings of FFTW's, not to the last bit (tests/web measures how far).
#include <complex>
#include <cstddef>
#include <cstdlib>
#include <kissfft/kissfft.hh>
#include <vector>

using fftwf_complex = float[2];

inline constexpr unsigned FFTW_ESTIMATE = 1U << 6;
inline constexpr unsigned FFTW_DESTROY_INPUT = 1U << 0;
inline constexpr unsigned FFTW_NO_SIMD = 1U << 17;

struct fftwf_plan_s {
  // A real transform of 2 m samples is a complex one of m values.
  explicit fftwf_plan_s(int size, float* in, fftwf_complex* out)
      : transform(static_cast<std::size_t>(size / 2), false),
        input(in),
        output(out),
        samples(static_cast<std::size_t>(size)),
        bins(static_cast<std::size_t>(size / 2)) {}
  kissfft<double> transform;
  float* input;
  fftwf_complex* output;
  std::vector<double> samples;
  std::vector<std::complex<double>> bins;
};
using fftwf_plan = fftwf_plan_s*;

inline float* fftwf_alloc_real(std::size_t count) { return static_cast<float*>(std::malloc(count * sizeof(float))); }
inline fftwf_complex* fftwf_alloc_complex(std::size_t count) {
  return static_cast<fftwf_complex*>(std::malloc(count * sizeof(fftwf_complex)));
}
inline void fftwf_free(void* memory) { std::free(memory); }

inline fftwf_plan fftwf_plan_dft_r2c_1d(int size, float* in, fftwf_complex* out, unsigned /*flags*/) {
  return new fftwf_plan_s(size, in, out);
}

inline void fftwf_destroy_plan(fftwf_plan plan) { delete plan; }

inline void fftwf_execute(fftwf_plan plan) {
  for (std::size_t j = 0; j < plan->samples.size(); ++j) plan->samples[j] = plan->input[j];
  plan->transform.transform_real(plan->samples.data(), plan->bins.data());
  // transform_real packs the two real bins, 0 and n / 2, into bins[0].
  const std::size_t half = plan->bins.size();
  plan->output[0][0] = static_cast<float>(plan->bins[0].real());
  plan->output[0][1] = 0.0f;
  plan->output[half][0] = static_cast<float>(plan->bins[0].imag());
  plan->output[half][1] = 0.0f;
  for (std::size_t k = 1; k < half; ++k) {
    plan->output[k][0] = static_cast<float>(plan->bins[k].real());
    plan->output[k][1] = static_cast<float>(plan->bins[k].imag());
  }
}
