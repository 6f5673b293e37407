#pragma once
// The frame encoder: turns the 80 x 50 console picture (code page 850
// characters and console attributes) into the bytes that make a terminal show
// it, sending only what changed since the previous frame.
//
// The encoder remembers what the terminal shows (the character and colours of
// every cell, the cursor position, the current colours), and for each frame
// emits only the cells that differ, with the shortest cursor moves and colour
// changes it can find:
//   - each frame is drafted twice: cells row by row, left to right, and cells
//     grouped by colours (background, then foreground), each group row by
//     row; the shorter draft is sent. Grouping pays when colour changes cost
//     more than jumps, as 24-bit colours do;
//   - a jump is the shortest of CUP, CHA, VPA, CUF/CUB/CUU/CUD, CR, CR LF, BS;
//     a gap of up to four unchanged cells is printed again instead when that
//     is shorter;
//   - a blank cell ignores its foreground colour;
//   - the colours of a cell go out as one SGR (foreground and background
//     together when both change).
// Every frame is wrapped in synchronized update (CSI ?2026h ... CSI ?2026l),
// so a terminal that supports it shows whole frames only. A frame with no
// change encodes to nothing.
//
// Cell width. Terminal cells are about twice as tall as wide, while the
// picture's cells are square. With a cell width of 2 each picture cell takes
// two terminal columns, so the picture spans 160 x 50 columns and rows in its
// true proportions. The second column repeats the glyph when it is a shade or
// block that fills its cell (so the fill stays even); a mark (a dot, a
// digit, a small square) is followed by a blank in the cell's background,
// so it stays one mark (see set_cell_width()). The default is 1.
//
// Viewport. The picture is placed in a terminal of any size: centred when the
// terminal is larger, clipped to its centre part when smaller (clipped() then
// says so). The first frame, and the first after resize() or invalidate(),
// resets the colours, homes the cursor and clears the screen before drawing
// every visible cell: to the terminal's own background, or with
// set_black_margin(true) to the console's black (erased in that colour, and
// every cell outside the picture written as a black blank), so the margin
// around the picture is part of the show.
//
// Note. set_note() shows one line of plain ASCII text in the margin, light
// grey on black: on the row below the picture when the terminal has one,
// else on the last row right of the picture when there are columns to spare
// there, else nowhere. Below the picture it may take the row from the
// picture's left edge to the terminal's right edge; a note longer than its
// place is cut there, its last three columns "...". It goes out with the
// next frame, and again after every clear; an empty note erases it.
//
// The terminal is expected to have line wrap switched off (CSI ?7l) or to be
// at least as wide as the picture: the encoder never prints right after the
// last column, and after printing there it treats the cursor column as
// unknown.
//
// Use for a recording (`vexmorine render --ansi`):
//   CellEncoder encoder(ColourPath::truecolor, /*utf8=*/true);   // 80 x 50
//   for each frame: out << encoder.encode(cell_chars, cell_attrs);
//   out << encoder.finish();
// The first frame clears the screen, so `cat` of the file replays the show in
// a terminal of 80 x 50 or more; its size over a run is what the live show
// sends for the same frames.
//
// Memory: two output buffers sized for the worst frame at the terminal's
// size (a resize to a larger terminal grows them, nothing else does);
// the views returned by encode() and finish() point into one of them and stay
// valid until the next call. Nothing else allocates.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console_picture.h"
#include "terminal_codec/console_colours.h"

namespace vexmorine {

class CellEncoder {
 public:
  static constexpr int picture_columns = screen_columns;
  static constexpr int picture_rows = screen_rows;
  static constexpr int picture_cells = screen_cells;
  // Terminal sizes are clamped to 1..9999 in each direction.
  static constexpr int largest_terminal_side = 9999;

  // utf8 false gives ASCII stand-ins for the characters (see code_page_850.h).
  CellEncoder(ColourPath colour_path, bool utf8, int terminal_columns = picture_columns,
              int terminal_rows = picture_rows);

  CellEncoder(const CellEncoder&) = delete;
  CellEncoder& operator=(const CellEncoder&) = delete;

  // The terminal now has this size: the next frame clears and redraws.
  void resize(int terminal_columns, int terminal_rows);
  // Terminal columns per picture cell, 1 or 2 (other values are held to
  // that range); the next frame clears and redraws.
  void set_cell_width(int columns_per_cell);
  // Something else drew on the screen: the next frame clears and redraws.
  void invalidate();
  // The next frame rewrites every visible cell without clearing (used to
  // measure what a full redraw costs).
  void forget_shown_cells();
  // Clears to the console's black rather than the terminal's background.
  void set_black_margin(bool black);
  // The line shown in the margin; at most longest_note characters are kept
  // (more than a terminal's row shows), anything outside printable ASCII
  // becomes '?'.
  static constexpr int longest_note = 1024;
  void set_note(std::string_view text);

  // The bytes that turn the screen into this picture: 4000 characters and
  // 4000 attributes, cell x + 80 * y. Empty when nothing visible changed.
  std::string_view encode(const std::uint8_t* chars, const std::uint16_t* attrs);

  // Default colours and the cursor on a new line below the picture: the end
  // of a recording.
  std::string_view finish();

  int terminal_columns() const { return terminal_columns_; }
  int cell_width() const { return cell_width_; }
  // The size of each output buffer: no frame is longer.
  std::size_t buffer_capacity() const { return capacity_; }
  int terminal_rows() const { return terminal_rows_; }
  // True once the terminal has been smaller than the picture (at its cell
  // width) in either direction since construction.
  bool clipped() const { return clipped_; }

 private:
  struct Glyph {
    char bytes[6];         // the glyph, then what the second column shows
    std::uint8_t length;   // of the glyph
    std::uint8_t doubled;  // of the glyph and the second column
    std::uint32_t code;    // what the cell shows, for comparison
    bool blank;            // shows no ink: the foreground does not matter
  };
  struct ColourCode {
    char text[16];  // SGR parameters, e.g. "31" or "38;2;128;0;0"
    std::uint8_t length;
  };
  // The terminal's cursor and current colours; -1 where not known.
  struct Pen {
    int row = -1, column = -1;
    int foreground = -1, background = -1;
  };
  // One way of sending a frame: the bytes and where they leave the pen.
  struct Draft {
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;
    Pen pen;
  };

  std::uint32_t cell_key(std::uint8_t character, std::uint16_t attribute) const;
  int colour_change(Pen& pen, int foreground, int background, bool blank, char* out) const;
  int compose_move(const Pen& pen, int to_row, int to_column, char* out) const;
  void draft_cells(const std::uint16_t* order, int count, const std::uint8_t* chars, const std::uint16_t* attrs,
                   Draft& draft) const;
  void emit_cell(std::uint8_t character, std::uint16_t attribute, Draft& draft) const;
  void draft_margin(Draft& draft) const;
  void draft_note(Draft& draft) const;
  void append(Draft& draft, std::string_view text) const;

  Glyph glyphs_[256];
  ColourCode foreground_codes_[16];
  ColourCode background_codes_[16];

  int terminal_columns_ = picture_columns;
  int terminal_rows_ = picture_rows;
  int cell_width_ = 1;
  // The visible part of the picture and where it lands on the terminal.
  int first_picture_column_ = 0, first_picture_row_ = 0;
  int visible_columns_ = picture_columns, visible_rows_ = picture_rows;
  int left_ = 0, top_ = 0;
  bool clipped_ = false;

  // What the terminal shows: a key per picture cell (unknown_key when not
  // known), the cursor and the current colours.
  static constexpr std::uint32_t unknown_key = 0xFFFFFFFFu;
  std::uint32_t shown_[picture_cells];
  Pen pen_;
  bool clear_first_ = true;
  bool black_margin_ = false;
  // "\x1b[?2026h", reset, the margin colour, home and erase.
  char clear_header_[64] = {};
  std::size_t clear_header_length_ = 0;
  // The note, and the width it last took on screen (to erase it when it
  // shrinks); note_changed_ until it has gone out.
  char note_[longest_note] = {};
  int note_length_ = 0;
  int note_drawn_width_ = 0;
  bool note_changed_ = false;

  // This frame's changed cells: a flag per cell, and their numbers in row
  // order and grouped by colours.
  bool changed_[picture_cells];
  std::uint16_t row_order_[picture_cells];
  std::uint16_t colour_order_[picture_cells];

  // Two drafts of each frame, one per order; the shorter is sent.
  std::size_t capacity_ = 0;
  Draft drafts_[2];
};

}  // namespace vexmorine
