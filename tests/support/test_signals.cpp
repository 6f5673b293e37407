/*
 * Builds test signals whose tones sit on spectrum-analyser bins: bin_frequency turns a bin index
 * into hertz from the analyser's rate and window, and each Signal maps a frame number to a sample,
 * ignoring the channel.
 */
#include "test_signals.h"

#include <cmath>

#include "analysis/spectrum_analyser.h"

namespace vexmorine::testing {

double bin_frequency(int bin) { return static_cast<double>(bin) * analysis_rate / analysis_window; }

Signal band_music(double scale, int rate) {
  return [scale, rate](int, long frame) {
    const double t = static_cast<double>(frame) / rate;
    const double pulse = 0.5 + 0.5 * std::cos(2 * M_PI * 2 * t);
    const double bass = std::sin(2 * M_PI * bin_frequency(4) * t);
    const double chord =
        pulse * (std::sin(2 * M_PI * bin_frequency(6) * t) + 0.7 * std::sin(2 * M_PI * bin_frequency(9) * t));
    const double air = 0.2 * std::sin(2 * M_PI * 3000.0 * t);
    // Mean squares: bass 1/2, chord (3/8) x (1 + 0.49) / 2, air 0.02.
    const double rms = std::sqrt(0.5 + 0.375 * 1.49 / 2 + 0.02);
    // Dividing by the summed RMS makes scale the signal's RMS level.
    return static_cast<float>(scale * (bass + chord + air) / rms);
  };
}

Signal sine_on_bin(int bin, float amplitude, int rate) {
  // Phase advance per frame, computed once.
  const double step = 2.0 * M_PI * bin_frequency(bin) / rate;
  return [=](int, long frame) { return static_cast<float>(amplitude * std::sin(step * static_cast<double>(frame))); };
}

}  // namespace vexmorine::testing
