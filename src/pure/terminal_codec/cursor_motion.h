#pragma once
// The shortest bytes that move a terminal's cursor, for the frame encoder.
//
// Positions are terminal rows and columns from 0; -1 stands for a row or
// column that is not known (the cursor after printing in the last column,
// or before anything was written). compose_cursor_motion() tries, and keeps
// the shortest (the first of equals, in this order):
//   CUP (row and column, absolute; always possible);
//   on the same row: CR, CHA (absolute column), CR then CUF, and with a known
//     column CUF, CUB or BS;
//   to the next row: CR LF, then as on the same row from column 0;
//   with a known column and row: CUU or CUD, then as on the same row;
//   with a known column: VPA (absolute row), then as on the same row.
// Counts of 1 are left out, as every command's default. Nothing is written
// when the cursor is already there. The terminal is expected not to scroll
// (LF is only used above its last row) and to have no margins set.
// Pure: no I/O.
namespace vexmorine {

struct CursorPosition {
  int row = -1, column = -1;
};

// The longest motion composed (CUP to row and column 9999 is 12 bytes).
inline constexpr int longest_cursor_motion = 48;

// Writes the motion to out (room for longest_cursor_motion bytes) and
// returns its length.
int compose_cursor_motion(CursorPosition from, CursorPosition to, char* out);

}  // namespace vexmorine
