/*
 * Reads a frame script line by line. Each line that is not blank or a comment is split into
 * tokens, and each token is converted with strtod. Twelve values become one ScriptFrame, appended
 * only if its time does not go backwards.
 */
#include "show/frame_script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vexmorine {

namespace {

constexpr int script_bins = 11;

// A whole white-space separated token as a finite number.
bool parse_number(const std::string& token, double& value) {
  // errno is cleared first because strtod sets it only on a range error.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end != token.c_str() && *end == '\0' && errno != ERANGE && std::isfinite(value);
}

}  // namespace

bool parse_frame_script(std::istream& input, std::vector<ScriptFrame>& frames, std::string& error) {
  std::string line;
  // line_number counts every line, blank and comment lines included, so messages match the file.
  for (int line_number = 1; std::getline(input, line); ++line_number) {
    std::istringstream fields(line);
    std::string token;
    if (!(fields >> token) || token[0] == '#') {
      continue;
    }
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_number) + ": " + why;
      return false;
    };
    double values[1 + script_bins];
    int count = 0;
    do {
      // Checked before parsing, so a thirteenth token fails here even when it is not a number.
      if (count == 1 + script_bins) {
        return fail("more than 12 values (show_time and the spectrum of bins 0 to 10)");
      }
      if (!parse_number(token, values[count])) {
        return fail("'" + token + "' is not a number");
      }
      ++count;
    } while (fields >> token);
    if (count < 1 + script_bins) {
      return fail("expected 12 values (show_time and the spectrum of bins 0 to 10), found " + std::to_string(count));
    }
    // The empty braces value-initialise the spectrum, so bins past 10 stay zero.
    ScriptFrame frame{static_cast<float>(values[0]), {}};
    // Times compare after rounding to float and equal times pass; the first line is compared with
    // any frame already in the vector.
    if (!frames.empty() && frame.show_time < frames.back().show_time) {
      return fail("show_time goes backwards");
    }
    for (int bin = 0; bin < script_bins; ++bin) {
      frame.spectrum[bin] = static_cast<float>(values[1 + bin]);
    }
    frames.push_back(frame);
  }
  // bad() marks a real read failure, which reaching the end of the input does not set.
  if (input.bad()) {
    error = "read error";
    return false;
  }
  return true;
}

}  // namespace vexmorine
