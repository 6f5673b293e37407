#include "terminal_codec/cell_encoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "terminal_codec/code_page_850.h"
#include "terminal_codec/cursor_motion.h"
#include "terminal_codec/escape_sequence.h"

namespace vexmorine {
namespace {

// Worst case of one emitted cell: a cursor jump ("\x1b[9999;9999H", 12
// bytes), both colours in 24-bit ("\x1b[38;2;255;255;255;48;2;255;255;255m",
// 36 bytes) and two 3-byte characters (a cell two columns wide).
constexpr std::size_t worst_cell_bytes = 12 + 36 + 2 * 3;
// Synchronized update on and off, reset, home and clear in the margin's
// colour, the end of a run, and the note: a jump, both colours, its text.
constexpr std::size_t worst_frame_overhead = 192 + 12 + 36 + CellEncoder::longest_note;

// The "..." that ends a note cut at the row's end.
constexpr int ellipsis_columns = 3;

// Longest gap of unchanged cells worth rewriting: a jump over five or more
// cells costs at most as much as printing them ("\x1b[5C" is 4 bytes).
constexpr int longest_rewritten_gap = 4;

// Glyphs that fill their cell edge to edge, so that two side by side join up
// as one wider fill: the shades, the full and half blocks, and the
// horizontal lines of box drawing.
bool fills_its_cell(char16_t code) {
  switch (code) {
    case u'░':
    case u'▒':
    case u'▓':
    case u'█':
    case u'▄':
    case u'▀':
    case u'─':
    case u'═': return true;
    default: return false;
  }
}

}  // namespace

CellEncoder::CellEncoder(ColourPath colour_path, bool utf8, int terminal_columns, int terminal_rows) {
  for (int byte = 0; byte < 256; ++byte) {
    Glyph& glyph = glyphs_[byte];
    const auto code_page_byte = static_cast<std::uint8_t>(byte);
    if (utf8) {
      const char16_t code = console_glyph(code_page_byte);
      glyph.code = code;
      if (code < 0x80) {
        glyph.bytes[0] = static_cast<char>(code);
        glyph.length = 1;
      } else if (code < 0x800) {
        glyph.bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        glyph.bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        glyph.length = 2;
      } else {
        glyph.bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        glyph.bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        glyph.bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        glyph.length = 3;
      }
    } else {
      glyph.bytes[0] = ascii_stand_in(code_page_byte);
      glyph.code = static_cast<std::uint8_t>(glyph.bytes[0]);
      glyph.length = 1;
    }
    glyph.blank = glyph.code == u' ';
    // The second column of a cell two columns wide: the glyph again when it
    // fills its cell, else a blank in the background colour.
    const bool repeat = fills_its_cell(console_glyph(code_page_byte));
    std::memcpy(glyph.bytes + glyph.length, repeat ? glyph.bytes : " ", repeat ? glyph.length : 1);
    glyph.doubled = static_cast<std::uint8_t>(glyph.length + (repeat ? glyph.length : 1));
  }

  for (int colour = 0; colour < 16; ++colour) {
    Sequence foreground, background;
    if (colour_path == ColourPath::truecolor) {
      const ColourRgb rgb = console_colour_rgb(colour);
      for (Sequence* code : {&foreground, &background}) {
        code->add(code == &foreground ? "38;2;" : "48;2;");
        code->add_number(rgb.r);
        code->add(';');
        code->add_number(rgb.g);
        code->add(';');
        code->add_number(rgb.b);
      }
    } else {
      const int ansi = ansi_colour_number(colour);
      foreground.add_number(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
      background.add_number(ansi < 8 ? 40 + ansi : 100 + ansi - 8);
    }
    std::memcpy(foreground_codes_[colour].text, foreground.text, sizeof foreground_codes_[colour].text);
    foreground_codes_[colour].length = static_cast<std::uint8_t>(foreground.length);
    std::memcpy(background_codes_[colour].text, background.text, sizeof background_codes_[colour].text);
    background_codes_[colour].length = static_cast<std::uint8_t>(background.length);
  }

  std::fill(std::begin(shown_), std::end(shown_), unknown_key);
  resize(terminal_columns, terminal_rows);
}

void CellEncoder::set_cell_width(int columns_per_cell) {
  cell_width_ = std::clamp(columns_per_cell, 1, 2);
  resize(terminal_columns_, terminal_rows_);
}

void CellEncoder::resize(int terminal_columns, int terminal_rows) {
  terminal_columns_ = std::clamp(terminal_columns, 1, largest_terminal_side);
  terminal_rows_ = std::clamp(terminal_rows, 1, largest_terminal_side);
  visible_columns_ = std::min(picture_columns, terminal_columns_ / cell_width_);
  visible_rows_ = std::min(picture_rows, terminal_rows_);
  // Centre the picture in a larger terminal, or the terminal on the picture.
  first_picture_column_ = (picture_columns - visible_columns_) / 2;
  first_picture_row_ = (picture_rows - visible_rows_) / 2;
  left_ = (terminal_columns_ - visible_columns_ * cell_width_) / 2;
  top_ = (terminal_rows_ - visible_rows_) / 2;
  if (visible_columns_ < picture_columns || visible_rows_ < picture_rows) clipped_ = true;
  // Room for the worst frame and, for a black margin, a blank in every
  // other cell of the terminal with a jump and a colour change per run of
  // them (two runs a row). Only a larger terminal makes the buffers grow.
  const std::size_t margin_bytes =
      static_cast<std::size_t>(terminal_columns_) * static_cast<std::size_t>(terminal_rows_) +
      static_cast<std::size_t>(terminal_rows_) * 2 * (12 + 20);
  const std::size_t needed = picture_cells * worst_cell_bytes + worst_frame_overhead + margin_bytes;
  if (needed > capacity_) {
    capacity_ = needed;
    for (Draft& draft : drafts_) draft.bytes = std::make_unique<char[]>(capacity_);
  }
  invalidate();
}

void CellEncoder::invalidate() { clear_first_ = true; }

void CellEncoder::set_black_margin(bool black) {
  black_margin_ = black;
  invalidate();
}

void CellEncoder::set_note(std::string_view text) {
  char note[longest_note];
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), longest_note));
  for (int i = 0; i < length; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    note[i] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  if (length == note_length_ && std::memcmp(note, note_, static_cast<std::size_t>(length)) == 0) return;
  std::memcpy(note_, note, static_cast<std::size_t>(length));
  note_length_ = length;
  note_changed_ = true;
}

// Blanks in the console's black over every terminal cell outside the
// picture, a run at a time: terminals that erase in the default colour, and
// screen captures that drop erased cells, show the margin black all the same.
void CellEncoder::draft_margin(Draft& draft) const {
  const int picture_right = left_ + visible_columns_ * cell_width_;
  char move[longest_cursor_motion];
  char colours[48];
  const auto paint = [&](int row, int from, int to) {
    if (from >= to) return;
    append(draft, {move, static_cast<std::size_t>(compose_move(draft.pen, row, from, move))});
    append(draft, {colours, static_cast<std::size_t>(colour_change(draft.pen, 0, 0, true, colours))});
    for (int column = from; column < to; ++column) append(draft, " ");
    draft.pen.row = row;
    draft.pen.column = to < terminal_columns_ ? to : -1;
  };
  for (int row = 0; row < terminal_rows_; ++row) {
    if (row < top_ || row >= top_ + visible_rows_) {
      paint(row, 0, terminal_columns_);
    } else {
      paint(row, 0, left_);
      paint(row, picture_right, terminal_columns_);
    }
  }
}

// The note at its place in the margin, padded with blanks over what the
// previous one took.
void CellEncoder::draft_note(Draft& draft) const {
  const int picture_width = visible_columns_ * cell_width_;
  const int right_margin = terminal_columns_ - left_ - picture_width;
  int row = top_ + visible_rows_;
  int column = left_;
  // Below the picture the note may take the rest of the row.
  int width = terminal_columns_ - left_;
  if (row >= terminal_rows_) {
    if (right_margin <= 0) return;
    row = terminal_rows_ - 1;
    column = left_ + picture_width;
    width = right_margin;
  }
  width = std::min(width, std::max(note_length_, note_drawn_width_));
  if (width <= 0) return;
  char move[longest_cursor_motion];
  append(draft, {move, static_cast<std::size_t>(compose_move(draft.pen, row, column, move))});
  // Light grey on black, the console's plain text.
  char colours[48];
  const int colour_length = colour_change(draft.pen, 7, 0, false, colours);
  append(draft, {colours, static_cast<std::size_t>(colour_length)});
  // Cut at the row's end, the cut shown by an ellipsis (the note is plain
  // ASCII: no cut can split a character or an escape).
  const bool cut = note_length_ > width;
  const int shown = cut ? std::max(0, width - ellipsis_columns) : note_length_;
  append(draft, {note_, static_cast<std::size_t>(shown)});
  if (cut) append(draft, std::string_view("...").substr(0, static_cast<std::size_t>(width - shown)));
  for (int i = cut ? width : shown; i < width; ++i) append(draft, " ");
  draft.pen.row = row;
  // Printed up to the last column, the cursor's column is not known.
  draft.pen.column = column + width < terminal_columns_ ? column + width : -1;
}

void CellEncoder::forget_shown_cells() { std::fill(std::begin(shown_), std::end(shown_), unknown_key); }

std::uint32_t CellEncoder::cell_key(std::uint8_t character, std::uint16_t attribute) const {
  const Glyph& glyph = glyphs_[character];
  const std::uint32_t background = (attribute >> 4) & 0xFu;
  const std::uint32_t foreground = glyph.blank ? 0u : attribute & 0xFu;
  return glyph.code << 8 | background << 4 | foreground;
}

// Writes (when out is not null) the SGR that gives the pen these colours,
// updates the pen and returns the length.
int CellEncoder::colour_change(Pen& pen, int foreground, int background, bool blank, char* out) const {
  const bool change_foreground = !blank && pen.foreground != foreground;
  const bool change_background = pen.background != background;
  if (!change_foreground && !change_background) return 0;
  int length = 3;  // ESC [ ... m
  if (change_foreground) length += foreground_codes_[foreground].length;
  if (change_background) length += background_codes_[background].length;
  if (change_foreground && change_background) length += 1;  // ;
  if (out != nullptr) {
    *out++ = '\x1b';
    *out++ = '[';
    if (change_foreground) {
      const ColourCode& code = foreground_codes_[foreground];
      out = std::copy_n(code.text, code.length, out);
    }
    if (change_foreground && change_background) *out++ = ';';
    if (change_background) {
      const ColourCode& code = background_codes_[background];
      out = std::copy_n(code.text, code.length, out);
    }
    *out = 'm';
  }
  if (change_foreground) pen.foreground = foreground;
  if (change_background) pen.background = background;
  return length;
}

// The shortest cursor motion from the pen's position (cursor_motion.h).
int CellEncoder::compose_move(const Pen& pen, int to_row, int to_column, char* out) const {
  return compose_cursor_motion({pen.row, pen.column}, {to_row, to_column}, out);
}

void CellEncoder::append(Draft& draft, std::string_view text) const {
  assert(draft.length + text.size() <= capacity_);
  std::memcpy(draft.bytes.get() + draft.length, text.data(), text.size());
  draft.length += text.size();
}

// Prints one cell where the pen is, in its colours.
void CellEncoder::emit_cell(std::uint8_t character, std::uint16_t attribute, Draft& draft) const {
  const Glyph& glyph = glyphs_[character];
  draft.length += static_cast<std::size_t>(
      colour_change(draft.pen, attribute & 0xF, (attribute >> 4) & 0xF, glyph.blank, draft.bytes.get() + draft.length));
  append(draft, {glyph.bytes, cell_width_ == 2 ? glyph.doubled : glyph.length});
  // Printing in the last column leaves the cursor there or in a pending-wrap
  // state, depending on the terminal and its wrap mode.
  if (draft.pen.column >= 0) draft.pen.column += cell_width_;
  if (draft.pen.column >= terminal_columns_) draft.pen.column = -1;
}

// Sends the changed cells in the given order: a jump (or the unchanged cells
// of a short gap) to each, then its colours and character.
void CellEncoder::draft_cells(const std::uint16_t* order, int count, const std::uint8_t* chars,
                              const std::uint16_t* attrs, Draft& draft) const {
  for (int index = 0; index < count; ++index) {
    const int cell = order[index];
    const int terminal_row = top_ + cell / picture_columns - first_picture_row_;
    const int terminal_column = left_ + (cell % picture_columns - first_picture_column_) * cell_width_;
    if (draft.pen.row != terminal_row || draft.pen.column != terminal_column) {
      const int foreground = attrs[cell] & 0xF;
      const int background = (attrs[cell] >> 4) & 0xF;
      const bool blank = glyphs_[chars[cell]].blank;
      char move[longest_cursor_motion];
      const int move_length = compose_move(draft.pen, terminal_row, terminal_column, move);
      Pen after_move = draft.pen;
      const int move_cost = move_length + colour_change(after_move, foreground, background, blank, nullptr);

      // Cells the terminal already shows between the cursor and this one may
      // be printed again, when that is shorter than the jump. The pen is on
      // a cell boundary whenever it is inside the picture.
      const int gap = (terminal_column - draft.pen.column) / cell_width_;
      bool rewrite_gap =
          draft.pen.row == terminal_row && draft.pen.column >= left_ && gap > 0 && gap <= longest_rewritten_gap;
      for (int skipped = cell - gap; rewrite_gap && skipped < cell; ++skipped) rewrite_gap = !changed_[skipped];
      if (rewrite_gap) {
        Pen after_gap = draft.pen;
        int rewrite_cost = 0;
        for (int skipped = cell - gap; skipped < cell; ++skipped) {
          const Glyph& glyph = glyphs_[chars[skipped]];
          rewrite_cost +=
              (cell_width_ == 2 ? glyph.doubled : glyph.length) +
              colour_change(after_gap, attrs[skipped] & 0xF, (attrs[skipped] >> 4) & 0xF, glyph.blank, nullptr);
        }
        rewrite_cost += colour_change(after_gap, foreground, background, blank, nullptr);
        rewrite_gap = rewrite_cost <= move_cost;
      }
      if (rewrite_gap) {
        for (int skipped = cell - gap; skipped < cell; ++skipped) emit_cell(chars[skipped], attrs[skipped], draft);
      } else {
        append(draft, {move, static_cast<std::size_t>(move_length)});
        draft.pen.row = terminal_row;
        draft.pen.column = terminal_column;
      }
    }
    emit_cell(chars[cell], attrs[cell], draft);
  }
}

std::string_view CellEncoder::encode(const std::uint8_t* chars, const std::uint16_t* attrs) {
  Pen start = pen_;
  std::string_view header = "\x1b[?2026h";
  const bool clearing = clear_first_;
  if (clearing) {
    header = "\x1b[?2026h\x1b[0m\x1b[H\x1b[2J";
    if (black_margin_) {
      // Erased in the console's black, then back to the default colours the
      // pen is known to have.
      Pen reset{};
      char black[48];
      const int black_length = colour_change(reset, 0, 0, true, black);
      std::size_t length = 0;
      for (const std::string_view part :
           {std::string_view("\x1b[?2026h\x1b[0m"), std::string_view(black, static_cast<std::size_t>(black_length)),
            std::string_view("\x1b[H\x1b[2J\x1b[0m")}) {
        std::memcpy(clear_header_ + length, part.data(), part.size());
        length += part.size();
      }
      header = {clear_header_, length};
    }
    start = Pen{0, 0, -1, -1};
    std::fill(std::begin(shown_), std::end(shown_), unknown_key);
    clear_first_ = false;
  }

  // The changed cells in row order, and counted by colour group: background
  // first, then blanks (any foreground), then each foreground.
  constexpr int group_count = 16 * 17;
  int group_sizes[group_count] = {};
  int count = 0;
  for (int row = 0; row < visible_rows_; ++row) {
    const int row_start = (first_picture_row_ + row) * picture_columns + first_picture_column_;
    for (int cell = row_start; cell < row_start + visible_columns_; ++cell) {
      changed_[cell] = cell_key(chars[cell], attrs[cell]) != shown_[cell];
      if (!changed_[cell]) continue;
      row_order_[count++] = static_cast<std::uint16_t>(cell);
      const int background = (attrs[cell] >> 4) & 0xF;
      ++group_sizes[background * 17 + (glyphs_[chars[cell]].blank ? 0 : 1 + (attrs[cell] & 0xF))];
    }
  }
  const bool note_out = note_changed_ || (clearing && note_length_ > 0);
  if (count == 0 && !clearing && !note_out) return {};
  int group_starts[group_count];
  for (int group = 0, next = 0; group < group_count; ++group) {
    group_starts[group] = next;
    next += group_sizes[group];
  }
  for (int index = 0; index < count; ++index) {
    const int cell = row_order_[index];
    const int background = (attrs[cell] >> 4) & 0xF;
    const int group = background * 17 + (glyphs_[chars[cell]].blank ? 0 : 1 + (attrs[cell] & 0xF));
    colour_order_[group_starts[group]++] = static_cast<std::uint16_t>(cell);
  }

  const std::uint16_t* orders[2] = {row_order_, colour_order_};
  for (int which = 0; which < 2; ++which) {
    Draft& draft = drafts_[which];
    draft.length = 0;
    draft.pen = start;
    append(draft, header);
    if (clearing && black_margin_) draft_margin(draft);
    draft_cells(orders[which], count, chars, attrs, draft);
    if (note_out) draft_note(draft);
    append(draft, "\x1b[?2026l");
  }
  Draft& sent = drafts_[1].length < drafts_[0].length ? drafts_[1] : drafts_[0];
  pen_ = sent.pen;
  if (note_out) {
    note_changed_ = false;
    note_drawn_width_ = note_length_;
  }
  for (int index = 0; index < count; ++index) {
    const int cell = row_order_[index];
    shown_[cell] = cell_key(chars[cell], attrs[cell]);
  }
  return {sent.bytes.get(), sent.length};
}

std::string_view CellEncoder::finish() {
  Draft& draft = drafts_[0];
  draft.length = 0;
  draft.pen = pen_;
  append(draft, "\x1b[0m");
  char move[longest_cursor_motion];
  const int last_row = top_ + visible_rows_ - 1;
  append(draft, {move, static_cast<std::size_t>(compose_move(draft.pen, last_row, 0, move))});
  append(draft, "\r\n");
  pen_ = Pen{std::min(last_row + 1, terminal_rows_ - 1), 0, -1, -1};
  return {draft.bytes.get(), draft.length};
}

}  // namespace vexmorine
