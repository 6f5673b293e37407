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
#include "spectrum/tint_bins.h"

namespace vexmorine {

// The beat level after one frame's update from `beat_level`:
// 0.8 beat_level + 0.1 S[5] - 0.1 S[10], in double, rounded to a float.
float next_beat_level(float beat_level, const Spectrum& spectrum);

// Per-channel factors of the spectrum tint: each colour's
// (1 - S[darkening]) S[lighting] for its bins in tint_bins, in double.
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
// second held for 5 s). In the show such changes come from the music (the
// tint's channels follow bins 4 to 10 frame by frame, the beat level's pulse
// bins 5 and 10, and the scenes read bins 3 to 6 for their swing and phase)
// and from the scenes themselves (a plasma sweeping the picture, a canvas
// inverted). So the calm show limits how fast light changes, in two places,
// rather than dimming it (a steady picture shows as designed):
//   - the spectrum: the scenes, the beat level and the tint read a calm
//     spectrum, each bin following the music's with time constant
//     calm_seconds (a beat at 3 Hz or faster moves it by a tenth of its
//     swing at most; a band that changes for seconds shows whole) and by at
//     most calm_change_per_second of full scale in a second;
//   - the picture: each cell's colour, before the afterglow, moves from the
//     colour shown last towards the one drawn with time constant
//     calm_picture_seconds, by at most calm_picture_change_per_second a
//     second in each channel, so that a cell cannot swing back and forth by
//     a tenth of its light three times a second.
// The time between frames is the show time's step (at most
// calm_longest_step, so a stall or a jump does not sweep the picture at
// once; nothing moves when the show goes back); the first frame after
// restart() takes the music's spectrum as it is.
inline constexpr double calm_seconds = 0.5;
inline constexpr double calm_change_per_second = 0.4;
inline constexpr double calm_picture_seconds = 0.2;
inline constexpr double calm_picture_change_per_second = 1.0;
inline constexpr double calm_longest_step = 0.25;

class CalmLight final : public SpectrumSource {
 public:
  // The next follow() starts from scratch.
  void restart() { started_ = false; }
  // Follows the spectrum `source` gives now, at show time `show_time`.
  void follow(SpectrumSource& source, float show_time);
  // The calm spectrum, as the last follow() left it.
  const Spectrum& read_spectrum() override { return spectrum_; }
  // Moves the canvas (columns 0..79, rows 0..49) from the colours `display`
  // shows towards those drawn, by the step of the last follow().
  void calm_picture(Frame& frame, const DisplayState& display) const;

 private:
  Spectrum spectrum_{};
  float time_ = 0.0f;
  double step_ = 0.0;  // seconds
  bool started_ = false;
};

}  // namespace vexmorine
