/*
 * Reads the option values that both command lines share: finite decimals checked against a
 * NumberRange, times as seconds or clock fields, show moments written "s:N" turned into segment
 * starts, and the --colors and --balance choices. The read_ functions wrap the parse_ ones and
 * return "" on success, else a message that quotes what was typed. Every parse_ function rests on
 * parse_finite_number, which writes its output only when parse_decimal gives a number.
 */
#include "app/command_line.h"

#include <cmath>
#include <optional>
#include <vector>

#include "show/timeline.h"
#include "terminal_codec/console_colours.h"
#include "text/decimal.h"
#include "text/visible_text.h"

namespace vexmorine {

// A failing parse leaves the caller's value as it was.
bool parse_finite_number(const char* text, double& value) {
  const std::optional<double> number = parse_decimal(text);
  if (number) value = *number;
  return number.has_value();
}

// Checks in order: a number, then a whole one when range.whole (3.0 passes, 2.5 fails), then
// within the range; `value` may already hold the number when a later check fails.
bool parse_number_in(const char* text, const NumberRange& range, double& value) {
  return parse_finite_number(text, value) && (!range.whole || value == std::floor(value)) && within(range, value);
}

namespace {

// Empty text is not all digits, so an empty field, as in ":30" or "1::05", fails.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// M:SS or H:MM:SS: the first field any whole number, the others two digits
// below 60, the last with a fraction if need be.
bool parse_clock_time(std::string_view text, double& seconds) {
  // Splits at every colon: "1:02:03" gives the fields "1", "02" and "03".
  std::vector<std::string_view> fields;
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':')) {
    fields.push_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  fields.push_back(text);
  if (fields.size() < 2 || fields.size() > 3 || !all_digits(fields.front())) return false;
  const std::string_view last = fields.back();
  const std::size_t dot = last.find('.');
  // The last field is two digits, optionally followed by a dot at index 2 and digits only: "05"
  // and "05.5" pass, "5", "5.5" and "05." fail.
  if (last.size() < 2 || !all_digits(last.substr(0, 2)) || dot != (last.size() == 2 ? std::string_view::npos : 2) ||
      (dot != std::string_view::npos && !all_digits(last.substr(3)))) {
    return false;
  }
  double total = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    double field = 0;
    // Only H:MM:SS has a middle field, and it must be exactly two characters; the first field may
    // be any length.
    const bool middle = i > 0 && i + 1 < fields.size();
    if ((middle && fields[i].size() != 2) || !parse_finite_number(std::string(fields[i]).c_str(), field)) return false;
    // Fields after the first must be below 60: "1:60" fails.
    if (i > 0 && field >= 60) return false;
    // Each field shifts the total by 60: "1:02:03" gives (1 × 60 + 2) × 60 + 3 = 3723.
    total = total * 60 + field;
  }
  seconds = total;
  // A huge first field can overflow the total to infinity when multiplied by 60; the call then
  // reports false.
  return std::isfinite(total);
}

}  // namespace

bool parse_time(const char* text, double& seconds) {
  const std::string_view time(text);
  // Any colon selects the clock form; otherwise the text is read as plain seconds within a
  // default-constructed range.
  if (time.find(':') != std::string_view::npos) return parse_clock_time(time, seconds);
  return parse_number_in(text, {}, seconds);
}

std::optional<int> moment_segment(const char* text) {
  const std::string_view moment(text);
  if (!moment.starts_with("s:")) return std::nullopt;
  const std::string_view number = moment.substr(2);
  // Digits only, without a leading zero: s:2, not s:02, s:+2 or s:2.0.
  if (number.empty() || number[0] == '0' || number.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  double segment = 0;
  // Accepts 1 to segment_count and returns it counted from 0: "s:3" gives 2.
  if (!parse_number_in(std::string(number).c_str(), {1, segment_count, true}, segment)) return std::nullopt;
  return static_cast<int>(segment) - 1;
}

bool parse_show_moment(const char* text, double& seconds) {
  // Only text starting with "s:" is a segment; anything else, "s2" included, goes to parse_time.
  if (!std::string_view(text).starts_with("s:")) return parse_time(text, seconds);
  const std::optional<int> segment = moment_segment(text);
  if (segment) seconds = segment_start(*segment);
  return segment.has_value();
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

std::string read_time(std::string_view option, const NumberRange& range, bool segments, const char* value,
                      double& seconds) {
  double read = 0;
  // The range applies to the moment's seconds, so "s:N" passes only when that segment's start lies
  // within it; `seconds` changes only on success.
  if ((segments ? parse_show_moment(value, read) : parse_time(value, read)) && within(range, read)) {
    seconds = read;
    return "";
  }
  return std::string(option) + " takes a time " + range_text(range) + " seconds, as seconds or M:SS" +
         (segments ? fill(", or s:N for segment N (1 to {})", {segment_count}) : "") + ", not " + quoted(value);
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
