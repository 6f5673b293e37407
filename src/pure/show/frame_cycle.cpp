#include "show/frame_cycle.h"

#include "show/show_platform.h"

namespace vexmorine {

float show_time_from_clock(std::uint32_t now, float start) {
  return static_cast<float>((static_cast<double>(now) - start) / 1000);
}

float ShowPlatform::read_show_time(float start) { return show_time_from_clock(read_clock(), start); }

float next_beat_level(float beat_level, const Spectrum& spectrum) {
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

}  // namespace vexmorine
