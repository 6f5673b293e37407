/*
 * Per-frame arithmetic of the show: clock milliseconds to seconds, a smoothed beat level, a
 * spectrum-driven tint applied to every canvas cell, and the four digits of a frame-rate readout.
 */
#include "show/frame_cycle.h"

#include <cmath>

#include "show/show_platform.h"

namespace vexmorine {

float show_time_from_clock(std::uint32_t now, float start) {
  // Example: now 5500 and start 1500 give 4.0 seconds; the subtraction is done in double.
  return static_cast<float>((static_cast<double>(now) - start) / 1000);
}

float ShowPlatform::read_show_time(float start) { return show_time_from_clock(read_clock(), start); }

float next_beat_level(float beat_level, const Spectrum& spectrum) {
  // Each call keeps 80% of the previous level and adds a tenth of bin 5 minus a tenth of bin 10.
  return static_cast<float>(0.8 * beat_level + 0.1 * spectrum[5] - 0.1 * spectrum[10]);
}

SpectrumTint spectrum_tint(const Spectrum& spectrum) {
  return {(1 - double{spectrum[7]}) * spectrum[6], (1 - double{spectrum[9]}) * spectrum[5],
          (1 - double{spectrum[10]}) * spectrum[4]};
}

void tint_by_spectrum(Frame& frame, const Spectrum& spectrum) {
  const SpectrumTint tint = spectrum_tint(spectrum);
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      Rgb& cell = frame.canvas[x][y];
      cell = {static_cast<float>(tint.red * cell.r), static_cast<float>(tint.green * cell.g),
              static_cast<float>(tint.blue * cell.b)};
    }
  }
}

void fps_digits(std::uint32_t now, float previous, char digits[4]) {
  const double interval = (static_cast<double>(now) - previous) / 1000;
  // Example: 16 ms between readings gives 62.5, floored to 62 and written as "0062".
  float rate = static_cast<float>(std::floor(1 / interval));
  if (!std::isfinite(rate)) {
    // Two readings in the same millisecond: an infinite rate shows as 0000.
    rate = 0;
  }
  for (int p = 3; p >= 0; --p) {
    const double d = std::pow(10.0, p);
    const int q = static_cast<int>(rate / d);
    digits[3 - p] = static_cast<char>('0' + q);
    rate = static_cast<float>(rate - q * d);
  }
}

}  // namespace vexmorine
