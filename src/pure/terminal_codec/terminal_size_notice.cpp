/*
 * Chooses the picture's cell width from the setting and the terminal size, and composes the notice
 * shown on a terminal that is too small. Fixed paragraphs are word-wrapped to the terminal width
 * and cut to its rows. After the screen is cleared, each line is written centred.
 */
#include "terminal_codec/terminal_size_notice.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vexmorine {
namespace {

constexpr int square_cell_width = 2;

// Characters in UTF-8 text (every byte that does not continue a character).
int width_of(std::string_view text) {
  // Counting only bytes that are not 10xxxxxx continuations gives one per UTF-8 character.
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Splits a line at blanks into lines of at most `width` characters; a word
// longer than that is cut.
void wrap_line(std::string_view text, int width, std::vector<std::string>& lines) {
  std::string line;
  std::size_t start = 0;
  // The <= lets an empty paragraph, or text ending in a blank, still yield a final empty word, so
  // an empty paragraph becomes one blank row.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    std::string word(text.substr(start, end - start));
    if (width_of(word) > width) word = word.substr(0, static_cast<std::size_t>(width));
    // A word joins the current line only if it fits together with its separating blank; otherwise
    // the line is closed first.
    if (!line.empty() && width_of(line) + 1 + width_of(word) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  lines.push_back(line);
}

}  // namespace

int choose_cell_width(int setting, int columns, int rows) {
  if (setting == 1 || setting == square_cell_width) return setting;
  // An explicit 1 or 2 is kept as it is; automatic gives 2 on 170 x 50 and 1 on 120 x 50.
  return columns >= screen_columns * square_cell_width && rows >= rows_needed ? square_cell_width : 1;
}

int columns_needed(int setting) {
  return setting == square_cell_width ? screen_columns * square_cell_width : screen_columns;
}

std::string compose_size_notice(int setting, int columns, int rows, bool utf8) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const std::string needed = std::to_string(columns_needed(setting)) + " x " + std::to_string(rows_needed);
  std::vector<std::string_view> paragraphs;
  const std::string need_line = "The show needs a terminal of " + needed + " (columns x rows).";
  const std::string have_line = "This one is " + std::to_string(columns) + " x " + std::to_string(rows) + ".";
  paragraphs = {need_line, have_line, "", "Enlarge the window or make the font smaller.",
                "The show starts by itself once it fits."};
  if (setting == automatic_cell_width) paragraphs.push_back("At 160 x 50 it shows in its true proportions.");
  paragraphs.push_back("");
  // ~ joins words that must stay on one line; it becomes a blank.
  paragraphs.push_back(utf8 ? "Enter:~start~anyway \xC2\xB7 Esc:~quit" : "Enter:~start~anyway - Esc:~quit");

  std::vector<std::string> lines;
  for (std::string_view paragraph : paragraphs) wrap_line(paragraph, columns, lines);
  if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
  // '~' is replaced only after wrapping, so "Enter:~start~anyway" was measured as one word and is
  // never split.
  for (std::string& line : lines) std::replace(line.begin(), line.end(), '~', ' ');

  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  // The lines were cut to rows above, so top is never negative.
  const int top = (rows - static_cast<int>(lines.size())) / 2;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // Empty lines need no output, as the screen was just cleared.
    if (lines[index].empty()) continue;
    const int left = (columns - width_of(lines[index])) / 2;
    out += "\x1b[" + std::to_string(top + static_cast<int>(index) + 1) + ';' + std::to_string(left + 1) + 'H';
    out += lines[index];
  }
  out += "\x1b[H";
  return out;
}

}  // namespace vexmorine
