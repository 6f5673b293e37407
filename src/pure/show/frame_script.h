#pragma once
// The text format of a frame script: one frame per line, its show_time then the
// spectrum values of bins 0 to 10 (bins 11 to 511 are 0), separated by white
// space. Blank lines and lines whose first field starts with '#' are skipped.
//
// The reader streams: it holds one line at a time, so a script of any length
// is read in constant memory. What it accepts:
//   - a line of at most script_line_limit bytes (the newline not counted);
//   - decimal numbers as parse_decimal reads them (text/decimal.h): finite
//     ("inf", "nan" and hexadecimal are refused); tiny numbers that round to
//     a subnormal or to 0 are accepted as rounded;
//   - show_time from 0 up to the largest float (a later time than the show's
//     end simply ends the show), never less than the previous line's;
//     a negative time is an error, as is one that a float cannot hold (1e39);
//   - spectrum values of any finite size, clamped to 0..1 as the music
//     analyser clamps its own.
// Errors name the line, and show its bytes through visible_text.
//
// Pure code: reads a std::istream, no file or OS access of its own.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "spectrum/spectrum.h"

namespace vexmorine {

inline constexpr std::size_t script_line_limit = 4096;
inline constexpr int script_bins = 11;

struct ScriptFrame {
  float show_time;  // the first value, rounded to a float
  Spectrum spectrum;
};

class FrameScriptReader {
 public:
  enum class Step { frame, end, error };

  explicit FrameScriptReader(std::istream& input) : input_(input) {}

  // Reads lines up to the next frame. frame: `frame` holds it; end: the script
  // is over; error: `error` says why, naming the line ("line 7: ..."), and
  // every later call gives the same error.
  Step next(ScriptFrame& frame, std::string& error);

  std::uint64_t line_number() const { return line_number_; }

 private:
  Step fail(std::string why, std::string& error);

  std::istream& input_;
  std::uint64_t line_number_ = 0;
  float previous_time_ = 0;
  std::string failure_;
  char line_[script_line_limit + 1] = {};
};

}  // namespace vexmorine
