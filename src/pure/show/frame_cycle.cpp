/*
 * Carries out the pure per-frame steps: clock to show time, the beat level, the spectrum tint, and
 * the calm show's smoothing. In each frame, CalmLight::follow must run before calm_picture,
 * because it sets the time step that calm_picture uses. follow also stores the smoothed spectrum
 * that read_spectrum then hands out in place of the music's.
 */
#include "show/frame_cycle.h"

#include <algorithm>
#include <cmath>

#include "show/show_platform.h"

namespace vexmorine {

float show_time_from_clock(std::uint32_t now, float start) {
  // The subtraction is done in double, so a large clock reading is not rounded to float before
  // start is taken off.
  return static_cast<float>((static_cast<double>(now) - start) / 1000);
}

float ShowPlatform::read_show_time(float start) { return show_time_from_clock(read_clock(), start); }

float next_beat_level(float beat_level, const Spectrum& spectrum) {
  // Example: beat_level 1, S[5] = 0.5 and S[10] = 0.2 give 0.8 + 0.05 - 0.02 = 0.83. With quiet
  // bins the level decays by a fifth each frame.
  return static_cast<float>(0.8 * beat_level + 0.1 * spectrum[5] - 0.1 * spectrum[10]);
}

SpectrumTint spectrum_tint(const Spectrum& spectrum) {
  // (1 - S[darkening]) x S[lighting], in double.
  const auto factor = [&spectrum](std::size_t colour) {
    const TintBins bins = tint_bins[colour];
    return (1 - double{spectrum[static_cast<std::size_t>(bins.darkening)]}) *
           spectrum[static_cast<std::size_t>(bins.lighting)];
  };
  return {factor(tint_red), factor(tint_green), factor(tint_blue)};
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

void CalmLight::follow(SpectrumSource& source, float show_time) {
  const Spectrum& music = source.read_spectrum();
  // The step is clamped to 0..calm_longest_step, so a jump back moves nothing and a long stall
  // moves at most 0.25 s worth. The first call after restart() has step 0.
  step_ = started_ ? std::clamp(double{show_time} - time_, 0.0, calm_longest_step) : 0.0;
  time_ = show_time;
  if (!started_) {
    spectrum_ = music;
    started_ = true;
    return;
  }
  // Example: a 0.05 s step gives a share of 1 - e^-0.1, about 0.095, and a most of 0.02. A bin 0.5
  // below the music therefore rises by 0.02, not 0.048.
  const double share = 1.0 - std::exp(-step_ / calm_seconds);
  const double most = calm_change_per_second * step_;
  for (std::size_t bin = 0; bin < spectrum_.size(); ++bin) {
    const double change = (double{music[bin]} - spectrum_[bin]) * share;
    spectrum_[bin] = static_cast<float>(spectrum_[bin] + std::clamp(change, -most, most));
  }
}

void CalmLight::calm_picture(Frame& frame, const DisplayState& display) const {
  // On the first frame after restart() the step is 0, so both share and most are 0 and every cell
  // keeps the colour shown last.
  const double share = 1.0 - std::exp(-step_ / calm_picture_seconds);
  const double most = calm_picture_change_per_second * step_;
  const auto follow = [share, most](float shown, float drawn) {
    return static_cast<float>(shown + std::clamp((double{drawn} - shown) * share, -most, most));
  };
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      const Rgb shown = display.previous_frame[x][y];
      Rgb& cell = frame.canvas[x][y];
      cell = {follow(shown.r, cell.r), follow(shown.g, cell.g), follow(shown.b, cell.b)};
    }
  }
}

}  // namespace vexmorine
