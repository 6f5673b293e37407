#pragma once
// What the show reads from a piece of stereo sound: the spectrum that the
// audio layer computes at a given time, and per-frame beat level and colour
// tint, taken here at 10 frames a second. Shared by the composer's tests.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "analysis/spectrum_analyser.h"
#include "show/frame_cycle.h"
#include "spectrum/spectrum.h"

namespace vexmorine::composer::testing {

// The level the show gives the whole stand-in soundtrack (analysis/track_level.h:
// band level 0.044, so +22.7 dB), applied to pieces of it heard alone.
inline constexpr float standin_gain = 13.69f;

struct ShowView {
  double beat_low = 1e9;    // lowest beat level over the frames looked at
  double beat_high = -1e9;  // highest
  double red = 0.0;         // mean tint factors
  double green = 0.0;
  double blue = 0.0;
  double bins[11] = {};  // mean magnitude of bins 0 to 10
};

// The spectrum of the 1024 mono samples that end just before sample `end`,
// as the show would read it at that moment.
inline Spectrum spectrum_before(SpectrumAnalyser& analyser, const std::vector<float>& left,
                                const std::vector<float>& right, std::size_t end) {
  std::vector<float> mono(analysis_window, 0.0f);
  for (std::size_t n = 0; n < mono.size(); ++n) {
    if (end >= mono.size() - n && end - (mono.size() - n) < left.size()) {
      const std::size_t i = end - (mono.size() - n);
      mono[n] = (left[i] + right[i]) * 0.5f;
    }
  }
  Spectrum spectrum{};
  analyser.compute(mono, spectrum);
  return spectrum;
}

// Frames every 0.1 s from 0.1 s to the end of the sound, with the spectrum
// at `gain` (the level the show gives the track, track_level.h); the beat
// level runs from 0 on every frame as the show computes it (the show's own
// beat and tint functions), and only frames from `settle_seconds` on count.
inline ShowView view_of(const std::vector<float>& left, const std::vector<float>& right, double settle_seconds,
                        float gain = 1.0f) {
  SpectrumAnalyser analyser;
  analyser.set_gain(gain);
  ShowView view;
  float beat = 0.0f;
  int counted = 0;
  const double length = static_cast<double>(left.size()) / analysis_rate;
  for (int frame = 1; frame / 10.0 <= length; ++frame) {
    const double seconds = frame / 10.0;
    const auto end = static_cast<std::size_t>(seconds * analysis_rate);
    const Spectrum s = spectrum_before(analyser, left, right, end);
    beat = next_beat_level(beat, s);
    if (seconds < settle_seconds) {
      continue;
    }
    ++counted;
    view.beat_low = std::min<double>(view.beat_low, beat);
    view.beat_high = std::max<double>(view.beat_high, beat);
    const SpectrumTint tint = spectrum_tint(s);
    view.red += tint.red;
    view.green += tint.green;
    view.blue += tint.blue;
    for (int k = 0; k <= 10; ++k) view.bins[k] += s[static_cast<std::size_t>(k)];
  }
  if (counted > 0) {
    view.red /= counted;
    view.green /= counted;
    view.blue /= counted;
    for (double& bin : view.bins) bin /= counted;
  }
  return view;
}

}  // namespace vexmorine::composer::testing
