#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "analysis/auto_level.h"
#include "show/timeline.h"
#include "text/visible_text.h"

namespace vexmorine {

bool parse_finite_number(const char* text, double& value) {
  // Decimal only: strtod would also read hexadecimal (0x10) and leading
  // white space.
  if (std::string_view(text).find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  // ERANGE with a finite result is an underflow: the rounded value stands.
  return end != text && *end == '\0' && std::isfinite(value);
}

bool parse_show_moment(const char* text, double& seconds) {
  const std::string_view moment(text);
  if (moment.starts_with("s:")) {
    const std::string_view number = moment.substr(2);
    if (number.empty() || number.size() > 2 || number.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    const int segment = std::stoi(std::string(number));
    if (segment < 1 || segment > segment_count) return false;
    seconds = segment_start(segment - 1);
    return true;
  }
  return parse_finite_number(text, seconds) && seconds >= 0;
}

void read_music_paths(int argc, const char* const* argv, int& i, std::vector<std::string>& paths) {
  paths.emplace_back(argv[++i]);
  while (i + 1 < argc && argv[i + 1][0] != '-') paths.emplace_back(argv[++i]);
}

std::string read_listen_source(int argc, const char* const* argv, int& i) {
  return i + 1 < argc && argv[i + 1][0] != '-' ? argv[++i] : "";
}

std::string read_level(const char* value, int& knob) {
  if (parse_level_knob(value, knob)) return "";
  return "--level takes a whole number from 1 to 10, not " + quoted(value);
}

std::string read_colours(const char* value, ColourPath& colours) {
  const std::string_view text = value;
  if (text != "16" && text != "truecolor") return "--colors takes 16 or truecolor, not " + quoted(value);
  colours = text == "16" ? ColourPath::ansi16 : ColourPath::truecolor;
  return "";
}

std::string quoted(std::string_view argument) {
  // Appended, not "'" + text: GCC 12 warns wrongly about the operator+ form.
  std::string text = "'";
  text += visible_text(argument);
  text += '\'';
  return text;
}

std::string unknown_option_message(std::string_view option) { return "unknown option " + quoted(option); }

std::string missing_value_message(std::string_view option) { return "missing value after " + std::string(option); }

}  // namespace vexmorine
