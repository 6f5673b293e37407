#pragma once
// The seam between the show and the world. The Show reaches the clock, the
// spectrum, the console and the keyboard only through this interface. Each
// front end implements it in one header that opens with what each function
// does there:
//
//   frontends/terminal_show/terminal_platform.h  the live show
//   frontends/headless/headless_platform.h       vexmorine render
//   frontends/web/web_platform.h                 the web page
//   tests/support/scripted_platform.h            tests and benchmarks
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
