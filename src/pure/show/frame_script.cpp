/*
 * Reads a frame script one line at a time into the fixed buffer line_. next() skips blank and
 * comment lines, splits the rest at white space, parses twelve decimals and checks the show time
 * before filling a ScriptFrame. fail() formats any error once with the line number and keeps it in
 * failure_, so every later call returns it without reading further.
 */
#include "show/frame_script.h"

#include <cerrno>
#include <cfloat>
#include <cstring>
#include <optional>
#include <string_view>

#include "text/decimal.h"
#include "text/visible_text.h"

namespace vexmorine {

namespace {

// The newline is not listed because getline has already removed it from the line.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// 0 for values at or below 0, 1 at or above 1.
float clamp_to_unit(double value) { return static_cast<float>(value <= 0 ? 0.0 : value >= 1 ? 1.0 : value); }

}  // namespace

FrameScriptReader::Step FrameScriptReader::fail(std::string why, std::string& error) {
  failure_ = "line " + std::to_string(line_number_) + ": " + std::move(why);
  error = failure_;
  return Step::error;
}

FrameScriptReader::Step FrameScriptReader::next(ScriptFrame& frame, std::string& error) {
  if (!failure_.empty()) {
    error = failure_;
    return Step::error;
  }
  for (;;) {
    // An end of input reached by the previous line, one without a final newline, ends the script
    // here.
    if (input_.eof()) {
      return Step::end;
    }
    input_.getline(line_, sizeof line_);
    const auto length = static_cast<std::size_t>(input_.gcount());
    if (input_.bad()) {
      ++line_number_;
      return fail(std::string("read error: ") + std::strerror(errno), error);
    }
    // getline sets failbit both when nothing is left to read and when a line fills the buffer
    // without its newline. Only the first case, with nothing extracted, is a clean end.
    if (input_.fail()) {
      if (input_.eof() && length == 0) {
        return Step::end;
      }
      ++line_number_;
      return fail("longer than " + std::to_string(script_line_limit) + " bytes", error);
    }
    ++line_number_;
    // gcount counts the newline that getline took but did not store.
    const std::string_view line(line_, input_.eof() ? length : length - 1);

    std::string_view tokens[1 + script_bins];
    int count = 0;
    for (std::size_t i = 0; i < line.size();) {
      if (is_space(line[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < line.size() && !is_space(line[end])) ++end;
      const std::string_view token = line.substr(i, end - i);
      // A '#' marks a comment only at the start of the first field. A later field starting with
      // '#' is taken as a value and then fails to parse.
      if (count == 0 && token[0] == '#') {
        break;
      }
      // This check comes before the store, so tokens never gets more than its 12 slots.
      if (count == 1 + script_bins) {
        return fail("more than 12 values (show_time and the spectrum of bins 0 to 10)", error);
      }
      tokens[count++] = token;
      i = end;
    }
    // Blank and comment lines loop on to the next line without producing a frame.
    if (count == 0) {
      continue;
    }
    if (count < 1 + script_bins) {
      return fail("expected 12 values (show_time and the spectrum of bins 0 to 10), found " + std::to_string(count),
                  error);
    }
    double values[1 + script_bins];
    for (int i = 0; i < count; ++i) {
      const std::optional<double> value = parse_decimal(tokens[i]);
      if (!value) {
        return fail(quoted(tokens[i]) + " is not a finite number", error);
      }
      values[i] = *value;
    }
    if (values[0] < 0) {
      return fail("show_time " + quoted(tokens[0]) + " is before the start of the show (0)", error);
    }
    if (values[0] > FLT_MAX) {
      return fail("show_time " + quoted(tokens[0]) + " is too large for a float", error);
    }
    const float time = static_cast<float>(values[0]);
    // The comparison is made after rounding to float, so two times that round to the same float
    // count as equal, not as going backwards.
    if (time < previous_time_) {
      return fail("show_time goes backwards", error);
    }
    previous_time_ = time;
    frame.show_time = time;
    // The whole spectrum is cleared so that bins 11 and up are 0 whatever the frame held before.
    // Values are clamped, so 1.5 becomes 1 and -0.2 becomes 0.
    frame.spectrum = {};
    for (int bin = 0; bin < script_bins; ++bin) {
      frame.spectrum[bin] = clamp_to_unit(values[1 + bin]);
    }
    return Step::frame;
  }
}

}  // namespace vexmorine
