#include "app/option_table.h"

#include <algorithm>
#include <cctype>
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

// `name` without its leading dashes, in lower case: what a person meant to
// type, whatever they typed around it.
std::string bare_name(std::string_view name) {
  while (name.starts_with('-')) name.remove_prefix(1);
  std::string bare(name);
  for (char& c : bare) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return bare;
}

// The edits that turn `a` into `b`: letters changed, left out, added, or two
// neighbours swapped (the optimal string alignment distance).
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string_view nearest_name(std::string_view typed, const std::vector<std::string_view>& names) {
  // Beyond this a typed word is not a slip of the fingers: an argument far
  // longer than any name is compared no further.
  constexpr std::size_t longest_compared = 64;
  const std::string bare_typed = bare_name(typed);
  if (bare_typed.empty() || bare_typed.size() > longest_compared) return {};
  std::string_view nearest;
  std::size_t nearest_distance = 0;
  for (const std::string_view name : names) {
    const std::string bare = bare_name(name);
    const std::size_t distance = edit_distance(bare_typed, bare);
    // One slip in a short name, two in a longer one: more and any name
    // would be near a short word.
    const std::size_t allowed = bare.size() <= 4 ? 1 : 2;
    if (distance <= allowed && (nearest.empty() || distance < nearest_distance)) {
      nearest = name;
      nearest_distance = distance;
    }
  }
  return nearest;
}

std::string quoted_option(std::string_view option) { return quoted(option); }

std::string unknown_option_message(std::string_view option, const std::vector<std::string_view>& names) {
  const std::string_view nearest = nearest_name(option, names);
  return "unknown option " + quoted(option) + (nearest.empty() ? "" : "; did you mean " + std::string(nearest) + "?");
}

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
