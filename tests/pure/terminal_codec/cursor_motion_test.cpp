/*
 * Checks compose_cursor_motion, which writes the shortest byte sequence that moves the cursor
 * between two cells and returns its length; positions are {row, column} from zero, and -1 marks an
 * unknown row or column.
 */
#include "terminal_codec/cursor_motion.h"

#include <gtest/gtest.h>

#include <string>

namespace vexmorine {
namespace {

// Only the returned count of bytes from out is used, so the string holds exactly the composed
// motion and an empty one for no motion.
std::string motion(CursorPosition from, CursorPosition to) {
  char out[longest_cursor_motion];
  return std::string(out, static_cast<std::size_t>(compose_cursor_motion(from, to, out)));
}

TEST(CursorMotion, TakesTheShortestWay) {
  struct Case {
    const char* what;
    CursorPosition from, to;
    const char* bytes;
  };
  // Sequences count from one, so {25, 40} becomes ESC[26;41H, and CUP leaves out parameters of 1.
  // For 42 to 60, CUF 18 and CHA 61 are both 5 bytes, and the case expects CHA. For up two and
  // right two, CUU 2 plus CUF 2 take 8 bytes against 6 for CUP. The last case gives 12 bytes for a
  // 9999 by 9999 position.
  const Case cases[] = {
      {"already there", {7, 3}, {7, 3}, ""},
      {"unknown position: CUP", {-1, -1}, {25, 40}, "\x1b[26;41H"},
      {"unknown position, home: CUP without parameters", {-1, -1}, {0, 0}, "\x1b[H"},
      {"unknown position, first column: CUP with the row only", {-1, -1}, {9, 0}, "\x1b[10H"},
      {"unknown column on the right row: CHA", {25, -1}, {25, 41}, "\x1b[42G"},
      {"unknown column, first column: CR", {25, -1}, {25, 0}, "\r"},
      {"one back: BS", {27, 2}, {27, 1}, "\b"},
      {"right on the row: CUF", {0, 1}, {0, 10}, "\x1b[9C"},
      {"far right: CHA beats CUF of equal length", {25, 42}, {25, 60}, "\x1b[61G"},
      {"left on the row: CUB", {3, 70}, {3, 65}, "\x1b[5D"},
      {"to the start of the next row: CR LF", {25, 61}, {26, 0}, "\r\n"},
      {"next row, a little in: CR LF CHA", {25, 61}, {26, 3}, "\r\n\x1b[4G"},
      {"straight down: CUD", {26, 1}, {27, 1}, "\x1b[B"},
      {"down two: CUD 2", {10, 5}, {12, 5}, "\x1b[2B"},
      {"up: CUU", {10, 5}, {3, 5}, "\x1b[7A"},
      {"up and right: CUU CUF", {10, 5}, {9, 6}, "\x1b[A\x1b[C"},
      {"up two and right two: CUP is shorter", {10, 5}, {8, 7}, "\x1b[9;8H"},
      {"home from anywhere: CUP", {27, 2}, {0, 0}, "\x1b[H"},
      {"unknown column, another row: CUP", {12, -1}, {30, 20}, "\x1b[31;21H"},
      {"largest terminal: CUP of 12 bytes", {-1, -1}, {9998, 9998}, "\x1b[9999;9999H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(motion(c.from, c.to), c.bytes) << c.what;
  }
}

}  // namespace
}  // namespace vexmorine
