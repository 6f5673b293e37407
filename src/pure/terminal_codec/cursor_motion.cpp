/*
 * Builds each candidate motion as a Sequence on the stack and keeps the strictly shorter one, so
 * earlier candidates win ties. CUP is built first, because it needs no known position. Candidates
 * for the same row, the next row, a relative vertical move and VPA follow, and each ends with the
 * column move from add_horizontal_move.
 */
#include "terminal_codec/cursor_motion.h"

#include <cstring>

#include "terminal_codec/escape_sequence.h"

namespace vexmorine {
namespace {

// Appends the shortest way from column `from` (-1: not known) to column `to`
// on the same row.
void add_horizontal_move(Sequence& out, int from, int to) {
  // When the column is already right nothing is added, so a same-row candidate of length 0 beats
  // CUP when the cursor is already in place.
  if (from == to) return;
  Sequence best;
  // CR reaches column 0 in one byte whether or not the current column is known.
  if (to == 0) {
    best.add('\r');
  } else {
    best.add_csi(to + 1, 'G');  // CHA, absolute column
    Sequence from_left;
    from_left.add('\r');
    from_left.add_csi(to, 'C');
    if (from_left.length < best.length) best = from_left;
  }
  if (from >= 0) {
    Sequence relative;
    // A single step left is one byte as BS, against three for CSI D.
    if (to == from - 1) {
      relative.add('\b');
    } else if (to > from) {
      relative.add_csi(to - from, 'C');
    } else {
      relative.add_csi(from - to, 'D');
    }
    if (relative.length < best.length) best = relative;
  }
  out.add(best);
}

void keep_shorter(Sequence& best, const Sequence& candidate) {
  if (candidate.length < best.length) best = candidate;
}

}  // namespace

int compose_cursor_motion(CursorPosition pen, CursorPosition to, char* out) {
  const int to_row = to.row, to_column = to.column;
  Sequence best;  // CUP, absolute: always possible
  best.add("\x1b[");
  // Home leaves out both numbers (CSI H), and column 0 leaves out the column: row 4, column 0
  // gives CSI 5 H.
  if (to_row != 0 || to_column != 0) best.add_number(to_row + 1);
  if (to_column != 0) {
    best.add(';');
    best.add_number(to_column + 1);
  }
  best.add('H');

  if (pen.row == to_row) {
    Sequence same_row;
    add_horizontal_move(same_row, pen.column, to_column);
    keep_shorter(best, same_row);
  }
  // CR LF leaves the cursor at column 0, so the column move starts from 0. For example, row 3 to
  // row 4, column 3 gives CR LF then CSI 4 G, six bytes.
  if (pen.row >= 0 && to_row == pen.row + 1) {
    Sequence next_row;
    next_row.add("\r\n");
    add_horizontal_move(next_row, 0, to_column);
    keep_shorter(best, next_row);
  }
  // Both relative vertical moves and VPA keep the column, so they need it known.
  if (pen.column >= 0) {
    if (pen.row >= 0 && pen.row != to_row) {
      Sequence vertical;
      if (to_row > pen.row) {
        vertical.add_csi(to_row - pen.row, 'B');
      } else {
        vertical.add_csi(pen.row - to_row, 'A');
      }
      add_horizontal_move(vertical, pen.column, to_column);
      keep_shorter(best, vertical);
    }
    Sequence row_then_column;
    row_then_column.add_csi(to_row + 1, 'd');  // VPA, absolute row
    add_horizontal_move(row_then_column, pen.column, to_column);
    keep_shorter(best, row_then_column);
  }
  // The caller's buffer must hold longest_cursor_motion bytes.
  std::memcpy(out, best.text, static_cast<std::size_t>(best.length));
  return best.length;
}

}  // namespace vexmorine
