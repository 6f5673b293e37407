#pragma once
// The pure steps of the frame cycle shared by every frame of the show: the
// beat level and the spectrum tint (the frame-rate title is counted by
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

}  // namespace vexmorine
