#pragma once
// What the flash analyser (flash/flash_analyser.h) found, as the render and
// the flash check tell it: a verdict over the whole run in one or two plain
// lines, and one line of CSV per second.
//
// The verdict counts a second as failing when either measure (luminance or
// red) goes over the threshold in it or fails by extended flashing
// (FlashSecond::fails); its worst second is the first with the most
// transitions of either measure. Times are given from `first_time`, the
// time of the run's first frame (the show's time for a render, 0 for a
// video file), as m:ss in the text and in seconds in the CSV.
//
// CSV, one line per second, after the header line
// "time,luminance_transitions,red_transitions,verdict":
//   time                     the second's start, in seconds
//   luminance_transitions    the most picture transitions of one window
//   red_transitions          (one second of frames) ending in the second
//   verdict                  pass, over (7 transitions or more in a window,
//                            either measure) or extended (4 or more for 5 s)
//
// Pure text: no I/O.
#include <cstdint>
#include <string>
#include <string_view>

#include "flash/flash_analyser.h"

namespace vexmorine {

// "m:ss" of a time in seconds, rounded down to the second.
std::string minutes_seconds(double seconds);

// "pass", "over" or "extended", as the CSV writes it.
std::string_view verdict_of(const FlashSecond& second);

std::string flash_csv_header();
// One line of the CSV, without its newline.
std::string flash_csv_line(const FlashSecond& second, double first_time);

// The failing seconds of a run, as they complete.
class FlashVerdict {
 public:
  explicit FlashVerdict(double first_time = 0) : first_time_(first_time) {}

  void add(const FlashSecond& second);

  bool passes() const { return failing_seconds_ == 0; }
  int failing_seconds() const { return failing_seconds_; }
  int red_seconds() const { return red_seconds_; }
  int seconds() const { return seconds_; }

  // "flashes: ..." and a newline: the failing seconds, of them those on red
  // flashes, the worst second, then `advice` (how to avoid them); or that
  // no second goes over the threshold.
  std::string text(std::string_view advice) const;

 private:
  double first_time_;
  int seconds_ = 0;
  int failing_seconds_ = 0;
  int red_seconds_ = 0;  // failing on red flashes
  int worst_index_ = -1;
  int worst_transitions_ = 0;
};

}  // namespace vexmorine
