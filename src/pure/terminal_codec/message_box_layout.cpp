/*
 * Composes the escape-sequence bytes for a centred message box. The caption and text are first
 * split into printable characters and the text is broken into rows no wider than the terminal
 * allows. The box is then sized to the widest of the caption, the button label and the text rows.
 * The rows are emitted top to bottom, each after an absolute cursor move, through lambdas that
 * share the output string and a running row counter.
 */
#include "terminal_codec/message_box_layout.h"

#include <algorithm>
#include <vector>

namespace vexmorine {
namespace {

constexpr std::string_view caption_colours = "\x1b[0;97;44m";
constexpr std::string_view body_colours = "\x1b[0;30;47m";
constexpr std::string_view button_colours = "\x1b[0;97;44m";
constexpr std::string_view button_label = "[ OK ]";

// One character of UTF-8 text, as the bytes to print.
using Character = std::string;

// Splits UTF-8 text into characters; without UTF-8 output, anything outside
// printable ASCII becomes '?'. Control characters become blanks.
std::vector<Character> split_characters(std::string_view text, bool utf8) {
  std::vector<Character> characters;
  // A lead byte of 0xC0 or more takes up to three following continuation bytes; any other byte,
  // including a stray continuation byte, stands alone as one character.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC0) {
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80 && length < 4) {
        ++length;
      }
    }
    if (lead < 0x20 || lead == 0x7F) {
      characters.emplace_back(" ");
    } else if (lead < 0x80) {
      characters.emplace_back(1, static_cast<char>(lead));
    } else if (utf8 && lead >= 0xC0 && length > 1) {
      characters.emplace_back(text.substr(i, length));
    } else {
      characters.emplace_back("?");
    }
    i += length;
  }
  return characters;
}

// The text's lines, each broken into pieces of at most `width` characters.
std::vector<std::vector<Character>> break_lines(std::string_view text, int width, bool utf8) {
  std::vector<std::vector<Character>> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::vector<Character> line = split_characters(text.substr(start, end - start), utf8);
    // An empty line still takes one row, so "a\n\nb" gives three rows and a trailing '\n' adds an
    // empty last row.
    if (line.empty()) lines.emplace_back();
    // width is at least 1 here, so the loop always advances; 10 characters at width 4 give pieces
    // of 4, 4 and 2.
    for (std::size_t piece = 0; piece < line.size(); piece += static_cast<std::size_t>(width)) {
      const std::size_t piece_end = std::min(line.size(), piece + static_cast<std::size_t>(width));
      lines.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(piece),
                         line.begin() + static_cast<std::ptrdiff_t>(piece_end));
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

void add_cursor_position(std::string& out, int row, int column) {
  // Cursor positions are zero-based here and one-based in the escape sequence.
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

std::string compose_message_box(std::string_view caption, std::string_view text, int columns, int rows, bool utf8) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const std::string_view horizontal = utf8 ? "─" : "-";
  const std::string_view vertical = utf8 ? "│" : "|";
  const std::string_view top_left = utf8 ? "┌" : "+", top_right = utf8 ? "┐" : "+";
  const std::string_view middle_left = utf8 ? "├" : "+", middle_right = utf8 ? "┤" : "+";
  const std::string_view bottom_left = utf8 ? "└" : "+", bottom_right = utf8 ? "┘" : "+";

  // Inner width: between the borders, one blank on each side of the text.
  const int widest_inner = std::max(columns - 4, 1);
  const std::vector<Character> caption_characters = split_characters(caption, utf8);
  std::vector<std::vector<Character>> lines = break_lines(text, widest_inner, utf8);
  // The button label sets a minimum, so a short caption and text still give an inner width of 6
  // when the terminal allows it.
  int inner = static_cast<int>(std::max(caption_characters.size(), button_label.size()));
  for (const auto& line : lines) inner = std::max(inner, static_cast<int>(line.size()));
  inner = std::min(inner, widest_inner);

  // Rows: top border, caption, separator, text, blank, button, bottom border.
  const int fixed_rows = 6;
  // Example: 80 x 25 with two text rows and inner 30 gives width 34, height 8, left 23 and top 8;
  // with fewer than six rows no text row is kept.
  const int text_rows = std::clamp(rows - fixed_rows, 0, static_cast<int>(lines.size()));
  lines.resize(static_cast<std::size_t>(text_rows));
  const int width = inner + 4;
  const int height = text_rows + fixed_rows;
  const int left = std::max((columns - width) / 2, 0);
  const int top = std::max((rows - height) / 2, 0);

  std::string out = "\x1b[?2026h";
  int row = top;
  // Rows below the terminal's last are left out rather than piled on it.
  auto start_row = [&] {
    // row grows even for a skipped row, so once one row falls off the bottom every later row does
    // too.
    const bool fits = row < rows;
    if (fits) add_cursor_position(out, row, left);
    ++row;
    return fits;
  };
  auto add_border = [&](std::string_view first, std::string_view last) {
    if (!start_row()) return;
    out += body_colours;
    out += first;
    for (int i = 0; i < inner + 2; ++i) out += horizontal;
    out += last;
  };
  auto add_line = [&](const std::vector<Character>& line, std::string_view colours) {
    if (!start_row()) return;
    out += body_colours;
    out += vertical;
    out += colours;
    out += ' ';
    const int shown = std::min(static_cast<int>(line.size()), inner);
    for (int i = 0; i < shown; ++i) out += line[static_cast<std::size_t>(i)];
    // One leading blank, the shown characters and inner - shown + 1 trailing blanks make inner + 2
    // cells, the same as a border's run of horizontals.
    out.append(static_cast<std::size_t>(inner - shown + 1), ' ');
    out += body_colours;
    out += vertical;
  };

  add_border(top_left, top_right);
  add_line(caption_characters, caption_colours);
  add_border(middle_left, middle_right);
  for (const auto& line : lines) add_line(line, body_colours);
  add_line({}, body_colours);

  // The button, centred on its row (cut on a terminal narrower than it).
  const std::string_view label = button_label.substr(0, static_cast<std::size_t>(inner));
  const int label_width = static_cast<int>(label.size());
  // Example: inner 30 and the six-character label give an indent of 12, so 13 blanks before the
  // label and 13 after it.
  const int button_indent = (inner - label_width) / 2;
  if (start_row()) {
    out += body_colours;
    out += vertical;
    out.append(static_cast<std::size_t>(1 + button_indent), ' ');
    out += button_colours;
    out += label;
    out += body_colours;
    out.append(static_cast<std::size_t>(inner - button_indent - label_width + 1), ' ');
    out += vertical;
  }

  add_border(bottom_left, bottom_right);
  // Resets the colours before ending the synchronized update begun at the start.
  out += "\x1b[0m\x1b[?2026l";
  return out;
}

}  // namespace vexmorine
