#pragma once
// What a scene knows about the moment it draws: the show time, the beat level
// of this frame, and the spectrum, read afresh at each read_spectrum() (a live
// source moves on while the frame is drawn).
#include "spectrum/spectrum.h"

namespace vexmorine {

struct Moment {
  // Seconds since the start of the show.
  float show_time;
  // Smoothed difference of spectrum bins 5 and 10, updated before the scenes.
  float beat_level;
  SpectrumSource& spectrum_source;

  const Spectrum& read_spectrum() const { return spectrum_source.read_spectrum(); }
};

}  // namespace vexmorine
