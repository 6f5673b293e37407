#pragma once
// The frame cycle shared by every frame of the show: clock, beat level, the
// spectrum tint, the resolve, presentation and the frame-rate title. It
// reaches the outside world only through the ShowPlatform it is attached to.
#include <cstdint>

#include "app/frame_rate_meter.h"
#include "app/show_platform.h"
#include "audio/spectrum.h"
#include "display/colour_table.h"

namespace vexmorine {

// Clock reading in milliseconds at the start of the show, as a float.
extern float start_time;
// Seconds since start_time, set once by begin_frame and passed to every scene.
extern float show_time;
// Smoothed difference of spectrum bins 5 and 10; updated once per frame by
// begin_frame before any scene runs, read by the scenes, never reset.
extern float beat_level;
// Counts the frames shown and gives the rate for the title.
extern FrameRateMeter fps_meter;
// "VexMorine :  FPS=" then four digits of the frame rate and a zero byte.
extern char fps_title[22];

// Attaches the platform that begin_frame, read_spectrum and present_frame use,
// and resets the frame-cycle state (show_time, beat_level, fps_meter, title).
void attach_platform(ShowPlatform* platform);

// Reads the clock, sets show_time, reads the spectrum and updates beat_level.
float begin_frame();
// The spectrum of the attached platform (all zero when none is attached).
const Spectrum& read_spectrum();
// beat_level = 0.8 beat_level + 0.1 S[5] - 0.1 S[10], in double.
void update_beat(const Spectrum& spectrum);
// Multiplies canvas columns 0..79, rows 0..49 by per-channel spectrum factors.
void tint_by_spectrum(const Spectrum& spectrum);
// Tint with a fresh spectrum, resolve, present.
PresentResult render_frame_end(GlyphMode mode);
// Shows the cells, reads at most one key; Esc ends the show before the title
// update.
PresentResult present_frame();
// Counts this frame; at most about four times a second sets the title to the
// frame rate measured since the last change (frame_rate_meter.h).
void update_fps_title();

}  // namespace vexmorine
