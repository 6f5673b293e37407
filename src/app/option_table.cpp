#include "app/option_table.h"

#include <charconv>
#include <cmath>

#include "text/visible_text.h"

namespace vexmorine {

namespace {

// The help's width: a line of the help fits a terminal of 80 columns, with
// a margin.
constexpr std::size_t help_width = 78;
// Where the option's name begins.
constexpr std::size_t name_column = 2;

std::string number_text(double number) {
  char text[32];
  // Fixed, not the shortest form: 500000 rather than 5e+05.
  const auto written = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
  return {text, written.ptr};
}

// `paragraph`'s words, each line filled up to help_width and indented by
// `indent` columns, the first line's indent being written already. A '~' is
// a space that does not break the line: "1.5~s".
std::string wrap(std::string_view paragraph, std::size_t indent) {
  std::string lines;
  std::size_t used = indent;
  bool line_has_words = false;
  while (!paragraph.empty()) {
    const std::size_t start = paragraph.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    paragraph.remove_prefix(start);
    const std::string_view word = paragraph.substr(0, paragraph.find(' '));
    paragraph.remove_prefix(word.size());
    if (line_has_words && used + 1 + word.size() > help_width) {
      lines += '\n';
      lines.append(indent, ' ');
      used = indent;
      line_has_words = false;
    }
    if (line_has_words) {
      lines += ' ';
      ++used;
    }
    for (const char c : word) lines += c == '~' ? ' ' : c;
    used += word.size();
    line_has_words = true;
  }
  return lines + "\n";
}

}  // namespace

std::string unknown_option_message(std::string_view option) { return "unknown option " + quoted(option); }

std::string missing_value_message(std::string_view option) { return "missing value after " + std::string(option); }

std::string fill(std::string_view pattern, std::initializer_list<double> numbers) {
  std::string text;
  const double* next = numbers.begin();
  for (std::size_t at = pattern.find("{}"); at != std::string_view::npos; at = pattern.find("{}")) {
    text += pattern.substr(0, at);
    text += next != numbers.end() ? number_text(*next++) : "{}";
    pattern.remove_prefix(at + 2);
  }
  return text += pattern;
}

std::string range_text(const NumberRange& range) {
  if (std::isinf(range.highest)) return fill("of {} or more", {range.lowest});
  return fill(range.below_highest ? "from {} to below {}" : "from {} to {}", {range.lowest, range.highest});
}

bool within(const NumberRange& range, double value) {
  return value >= range.lowest && (range.below_highest ? value < range.highest : value <= range.highest);
}

std::string help_paragraph(std::string_view text) { return wrap(text, 0); }

std::string help_entry(std::string_view shown, std::string_view paragraph, int column) {
  const auto indent = static_cast<std::size_t>(column);
  std::string entry = std::string(name_column, ' ') + std::string(shown);
  std::size_t used = entry.size();
  if (paragraph.empty()) return entry + "\n";
  if (used + 1 > indent) {
    entry += "\n";
    used = 0;
  }
  entry += std::string(indent - used, ' ');
  return entry + wrap(paragraph, indent);
}

}  // namespace vexmorine
