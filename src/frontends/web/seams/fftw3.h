#pragma once
// The part of FFTW's single-precision API that the spectrum analyser calls
// (analysis/spectrum_analyser.cpp), answered by the page's own transform
// (real_transform.h, kissfft), for the build that cannot link FFTW: the web
// page. The analyser compiles unchanged against it.
//
// Contract, as FFTW's for these calls:
//   - fftwf_plan_dft_r2c_1d(n, in, out, flags) plans a forward real transform
//     of n (even) samples from `in` to the n / 2 + 1 bins of `out`, unscaled;
//     `flags` are accepted and ignored (kissfft has one way to plan and no
//     SIMD codelets);
//   - fftwf_execute(plan) reads `in` and writes `out`; `in` is kept;
//   - fftwf_alloc_real / fftwf_alloc_complex / fftwf_free / fftwf_destroy_plan
//     allocate and release.
#include <cstddef>
#include <cstdlib>

#include "real_transform.h"

using fftwf_complex = float[2];

inline constexpr unsigned FFTW_ESTIMATE = 1U << 6;
inline constexpr unsigned FFTW_DESTROY_INPUT = 1U << 0;
inline constexpr unsigned FFTW_NO_SIMD = 1U << 17;

struct fftwf_plan_s {
  fftwf_plan_s(int size, float* in, fftwf_complex* out) : transform(size), input(in), output(out) {}
  vexmorine::web::RealTransform transform;
  float* input;
  fftwf_complex* output;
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

inline void fftwf_execute(fftwf_plan plan) { plan->transform.run(plan->input, plan->output); }
