#pragma once
// The pure steps of the frame cycle shared by every frame of the show: the
// beat level, the spectrum tint and the calm show's spectrum (the
// frame-rate title is counted by
// frame_rate_meter.h). The Show (show.h)
// strings them together with the platform; liveliness measurements and tests
// call them directly.
#include <cstdint>

#include "display/frame_buffers.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

// The beat level after one frame's update from `beat_level`:
// 0.8 beat_level + 0.1 S[5] - 0.1 S[10], in double, rounded to a float.
float next_beat_level(float beat_level, const Spectrum& spectrum);

// Per-channel factors of the spectrum tint: red (1 - S[7]) S[6],
// green (1 - S[9]) S[5], blue (1 - S[10]) S[4], in double.
struct SpectrumTint {
  double red, green, blue;
};
SpectrumTint spectrum_tint(const Spectrum& spectrum);

// Multiplies canvas columns 0..79, rows 0..49 by the tint of `spectrum`.
void tint_by_spectrum(Frame& frame, const Spectrum& spectrum);

// The calm show (`--calm`): light that changes over large areas of the
// picture, several times a second, is what triggers photosensitive
// seizures (WCAG 2.2, success criterion 2.3.1; ITU-R BT.1702: more than
// three flashes in a second over a quarter of the screen, or two to three a
// second held for 5 s). In the show such changes come from the music: the
// tint's channels follow bins 4 to 10 frame by frame, the beat level's
// pulse follows bins 5 and 10, and the scenes read bins 3 to 6 for their
// swing and phase. So the calm show reads a calm spectrum, each bin
// following the music's:
//   - towards it with time constant calm_seconds (a one-pole low pass: a
//     beat at 3 Hz or faster moves it by a tenth of its swing at most, and
//     a band that changes for seconds shows whole);
//   - by at most calm_change_per_second of full scale in a second, so that
//     a step from black to full light takes 1 / calm_change_per_second
//     seconds and a second holds too little change for two flashes.
// It does not dim the picture: a steady spectrum reads the same. The time
// between frames is the show time's step (at most calm_longest_step, so a
// stall or a jump does not sweep the picture at once); the first read after
// restart() takes the music's spectrum as it is.
inline constexpr double calm_seconds = 0.5;
inline constexpr double calm_change_per_second = 0.4;
inline constexpr double calm_longest_step = 0.25;

class CalmSpectrum final : public SpectrumSource {
 public:
  // The next read follows `source` from scratch.
  void restart() { started_ = false; }
  // Follows the spectrum `source` gives now, at show time `show_time`.
  void follow(SpectrumSource& source, float show_time);
  // The calm spectrum, as the last follow() left it.
  const Spectrum& read_spectrum() override { return spectrum_; }

 private:
  Spectrum spectrum_{};
  float time_ = 0.0f;
  bool started_ = false;
};

}  // namespace vexmorine
