#pragma once
// The spectrum that drives the show: 512 band magnitudes from 0 to 1, lowest
// frequency first; bin k is centred on k x 44100 / 1024 Hz. The show reads
// bins 3 to 10 only.
#include <array>

namespace vexmorine {

inline constexpr int spectrum_bins = 512;
using Spectrum = std::array<float, spectrum_bins>;

}  // namespace vexmorine
