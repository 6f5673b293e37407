#pragma once
// The frame rate of the window title, measured over whole intervals.
//
// count_frame() is called once per frame shown, with the clock reading in
// milliseconds (unsigned 32-bit, may wrap: only differences are used). The
// first call starts the first interval. Once an interval has lasted at least
// update_interval_ms, the call ends it and returns true with the rate over
// it: the frames counted since the interval began (this one included),
// times 1000, divided by its length in milliseconds, rounded to the nearest
// whole number and capped at largest_rate; written as four digits, thousands
// first. The next interval starts at that reading.
//
// So the title changes at most about four times a second, and a rate of a
// few thousand frames a second reads as such, although each frame takes
// well under a millisecond. Pure: no clock of its own.
#include <cstdint>

namespace vexmorine {

class FrameRateMeter {
 public:
  static constexpr std::uint32_t update_interval_ms = 250;
  static constexpr std::uint32_t largest_rate = 9999;

  // true when digits[0..3] were written (nothing else is written).
  bool count_frame(std::uint32_t now, char digits[4]);

 private:
  bool started_ = false;
  std::uint32_t interval_start_ = 0;
  std::uint32_t frames_ = 0;
};

}  // namespace vexmorine
