#pragma once
// A small terminal for the tests: applies the bytes a program writes to a grid
// of cells the way a VT/xterm-style terminal does, for the subset of controls
// the terminal front end is allowed to use. Anything outside that subset is
// recorded in problems(), so a test also catches sequences the encoder should
// never send.
//
// Colours are kept as written: an ANSI colour number 0..15, 0x1000000 | rgb
// for 24-bit colour, or default_colour.
#include <string>
#include <string_view>
#include <vector>

namespace vexmorine::testing {

inline constexpr int default_colour = -1;
inline constexpr int rgb_colour_flag = 0x1000000;

struct ScreenCell {
  char32_t glyph = U' ';
  int foreground = default_colour;
  int background = default_colour;
};

class VtScreen {
 public:
  VtScreen(int columns, int rows, bool wrap);

  void feed(std::string_view bytes);

  const ScreenCell& at(int column, int row) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  // Fills every cell with one glyph (a screen full of old content).
  void fill(char32_t glyph);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool synchronized_update() const { return synchronized_; }
  std::string title() const { return title_; }
  // The text of one row, UTF-8.
  std::string row_text(int row) const;
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void print(char32_t glyph);
  void control_sequence(char final);
  void select_graphic_rendition();
  int parameter(std::size_t index, int fallback) const;

  int columns_, rows_;
  bool wrap_;
  std::vector<ScreenCell> cells_;
  int column_ = 0, row_ = 0;
  bool pending_wrap_ = false;
  int foreground_ = default_colour, background_ = default_colour;
  bool synchronized_ = false;
  std::string title_;
  std::vector<std::string> problems_;

  enum class State { ground, escape, control, string, string_escape } state_ = State::ground;
  std::string sequence_;  // parameters and intermediates of the sequence being read
  std::string string_;    // text of an OSC being read
  char32_t utf8_code_ = 0;
  int utf8_remaining_ = 0;
};

}  // namespace vexmorine::testing
