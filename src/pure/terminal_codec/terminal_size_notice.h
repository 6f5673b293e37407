#pragma once
// What the live show needs from the size of the terminal, and the notice it
// shows while the terminal is too small. Pure: sizes in, text out.
//
// Cell width (--cell-width): 1 or 2 terminal columns per picture cell, or
// automatic: 2 (the picture in its true proportions, 160 x 50) when the
// terminal has at least 160 columns and 50 rows, else 1 (80 x 50).
#include <string>

#include "console/console_picture.h"

namespace vexmorine {

inline constexpr int automatic_cell_width = 0;

// The cell width to draw with on a terminal of this size; setting is 1, 2
// or automatic_cell_width.
int choose_cell_width(int setting, int columns, int rows);

// The smallest terminal that shows the whole picture with this setting:
// 160 x 50 for a cell width of 2, else 80 x 50.
int columns_needed(int setting);
inline constexpr int rows_needed = screen_rows;

// The notice for a terminal of columns x rows that is smaller than the
// picture needs: clears the screen (default colours) and writes, centred,
// what size is needed, what the terminal has, how to get there, and the two
// keys ("Enter: start anyway · Esc: quit"). Lines longer than the terminal
// are wrapped at blanks (and cut when a word is longer still); the notice
// is cut at the bottom when the terminal has fewer rows than it has lines.
// Without UTF-8 the middle dot is written as '-'. The cursor is left home.
std::string compose_size_notice(int setting, int columns, int rows, bool utf8);

}  // namespace vexmorine
