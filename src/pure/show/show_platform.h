#pragma once
// The seam between the show and the world. The Show reaches the clock, the
// spectrum, the console and the keyboard only through this interface.
//
// What a platform must do (the template every front end follows):
//   - answer questions, never act on the show: the time, the spectrum, the
//     next key; whoever runs the frame loop hands the Show what it needs
//     (a fitted plan, a level, a mode) as values before the frame step, and
//     no platform reaches back to change the Show it serves;
//   - keep each call short: a frame calls read_show_time, read_spectrum
//     twice, present_cells and read_key once each; none may wait on a
//     device, a server or a disk (a slow one is read on a thread of the
//     platform's own and answered from what it last gave);
//   - hold its own state: two platforms, and two shows, live in one process.
//
// The platforms, side by side, each in one header that opens with what each
// function does there and with its dependencies:
//
//   frontends/terminal_show/terminal_platform.h  the live show: the steady
//                                                clock, the music player's
//                                                spectrum, the terminal
//                                                (terminal, sound, bus)
//   frontends/headless/headless_platform.h       vexmorine render: frame times
//                                                from the plan, the analysed
//                                                music, outputs as sinks
//                                                (decoding, capture, files)
//   frontends/web/web_platform.h                 the web page: the page's clock
//                                                and audio, its canvas (pure
//                                                libraries only)
//   tests/support/scripted_platform.h            tests: a frame script's times
//                                                and spectra, cells kept
//   bench/steady_platform.h                      benchmarks: the moment the
//                                                benchmark sets, no output
//
// A new front end starts from a copy of one of them, and draws the show
// with Show::draw_next_frame (show.h).
#include <cstdint>

#include "spectrum/spectrum.h"

namespace vexmorine {

// What present_frame learned from the keyboard and the console.
enum class PresentResult {
  keep_going,
  escape,         // Esc was read: end the show after this frame
  output_closed,  // the console is gone: end the show
};

class ShowPlatform : public SpectrumSource {
 public:
  // Unsigned 32-bit milliseconds from a fixed origin (the live clock starts
  // near 0 at program start). Read for start_time and for the frame-rate title.
  virtual std::uint32_t read_clock() = 0;

  // show_time of the frame about to start. The live show computes it from the
  // clock (show_time_from_clock); scripted renderers return their own times.
  virtual float read_show_time(float start_time);

  // The current spectrum (SpectrumSource); the reference stays valid until
  // the next call.
  const Spectrum& read_spectrum() override = 0;

  // Shows 4000 characters (code page 850) and 4000 console attributes,
  // 80 per row from the top-left cell.
  virtual PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) = 0;

  // The next waiting key, or -1 when none is waiting. Esc is 27.
  virtual int read_key() = 0;

  // Sets the window title (NUL-terminated, ASCII).
  virtual void set_title(const char* title) = 0;
};

// (now - start_time) / 1000 in double, rounded to a float; now is unsigned.
float show_time_from_clock(std::uint32_t now, float start_time);

}  // namespace vexmorine
