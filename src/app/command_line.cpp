#include "app/command_line.h"

#include <cmath>
#include <optional>

#include "show/timeline.h"
#include "terminal_codec/console_colours.h"
#include "text/decimal.h"
#include "text/visible_text.h"

namespace vexmorine {

bool parse_finite_number(const char* text, double& value) {
  const std::optional<double> number = parse_decimal(text);
  if (number) value = *number;
  return number.has_value();
}

bool parse_number_in(const char* text, const NumberRange& range, double& value) {
  return parse_finite_number(text, value) && (!range.whole || value == std::floor(value)) && within(range, value);
}

bool parse_show_moment(const char* text, double& seconds) {
  const std::string_view moment(text);
  if (moment.starts_with("s:")) {
    const std::string_view number = moment.substr(2);
    // Digits only, without a leading zero: s:2, not s:02, s:+2 or s:2.0.
    if (number.empty() || number[0] == '0' || number.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    double segment = 0;
    if (!parse_number_in(std::string(number).c_str(), {1, segment_count, true}, segment)) return false;
    seconds = segment_start(static_cast<int>(segment) - 1);
    return true;
  }
  return parse_number_in(text, {}, seconds);
}

std::string read_whole_number(std::string_view option, const NumberRange& range, const char* value, int& number,
                              std::string_view otherwise) {
  double read = 0;
  if (parse_number_in(value, range, read)) {
    number = static_cast<int>(read);
    return "";
  }
  return std::string(option) + " takes a whole number " + range_text(range) + std::string(otherwise) + ", not " +
         quoted(value);
}

std::string read_number(std::string_view option, const NumberRange& range, const char* value, double& number) {
  if (parse_number_in(value, range, number)) return "";
  return std::string(option) + " needs a number " + range_text(range) + ", not " + quoted(value);
}

std::string read_colours(const char* value, ColourPath& colours) {
  // The names are console_colours.h's; "" there means "not chosen", which a
  // command line cannot say.
  const std::optional<ColourPath> chosen = *value == '\0' ? std::nullopt : choose_colour_path(value, /*colorterm=*/"");
  if (!chosen) return "--colors takes 16 or truecolor, not " + quoted(value);
  colours = *chosen;
  return "";
}

std::string read_balance(const char* value, LevelBalance& balance) {
  if (parse_level_balance(value, balance)) return "";
  return "--balance takes designed or music, not " + quoted(value);
}

}  // namespace vexmorine
