#pragma once
// The forward FFT of real samples: the one transform the spectrum analyser
// (spectrum_analyser.h) takes of each analysis window. One interface, two
// implementations, and the build links one of them with the analysis
// library:
//   real_fft_fftw.cpp     FFTW's single-precision transform, natively;
//   real_fft_kissfft.cpp  kissfft's in double precision (Debian's
//                         header-only libkissfft-dev), for the web page,
//                         which cannot link FFTW.
//
// Contract:
//   - RealFft(size) prepares the transform of `size` samples, size even and
//     at least 2;
//   - transform() reads the `size` floats of input() and returns the
//     size / 2 + 1 bins X[k] = sum over j of x[j] e^(-2 pi i j k / size),
//     k = 0 .. size / 2, unscaled; bins 0 and size / 2 have imaginary part 0;
//   - input() is left undefined by transform(): write all of it before each
//     call; the bins stay valid until the next call;
//   - transform() allocates nothing; construction and destruction are safe
//     on any thread; one RealFft is used by one thread at a time.
// The implementations agree to within a few float roundings, not to the
// last bit (tests/frontends/web/fft_agreement_test.cpp measures how far).
// Each is deterministic: the same samples give the same bits on every run
// and every CPU of its platform, which the golden frames rely on natively.
#include <complex>
#include <memory>
#include <span>

namespace vexmorine {

class RealFft {
 public:
  explicit RealFft(int size);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  std::span<float> input();
  std::span<const std::complex<float>> transform();

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace vexmorine
