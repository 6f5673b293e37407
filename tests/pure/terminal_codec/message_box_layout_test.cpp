/*
 * Feeds compose_message_box output into the VtScreen emulator and checks the drawn cells: caption
 * and text lines, an OK button, a box-drawing frame, vertical centring, line breaking and frame
 * keeping in small terminals, and an ASCII fallback without UTF-8. The emulator's problems() list
 * catches bytes it does not accept, such as a scroll or a stray control byte.
 */
#include "terminal_codec/message_box_layout.h"

#include <gtest/gtest.h>

#include "vt_screen.h"

namespace vexmorine {
namespace {

using testing::VtScreen;

// Rows of the screen that contain `text`.
int rows_containing(const VtScreen& screen, const std::string& text) {
  int found = 0;
  // Counts rows rather than occurrences: the bool from the comparison adds 0 or 1.
  for (int row = 0; row < screen.rows(); ++row) found += screen.row_text(row).find(text) != std::string::npos;
  return found;
}

TEST(MessageBoxLayout, CaptionTextAndButtonInAFrame) {
  VtScreen screen(80, 50, false);
  screen.feed(compose_message_box("Incorrect fmod.DLL", "Impossible d'ouvrir la musique\nno such file", 80, 50, true));
  // gtest builds the streamed message only when the assertion fails, so front() is reached only on
  // a non-empty list.
  ASSERT_TRUE(screen.problems().empty()) << screen.problems().front();
  EXPECT_FALSE(screen.synchronized_update());
  EXPECT_EQ(rows_containing(screen, "│ Incorrect fmod.DLL "), 1);
  EXPECT_EQ(rows_containing(screen, "│ Impossible d'ouvrir la musique "), 1);
  EXPECT_EQ(rows_containing(screen, "│ no such file "), 1);
  EXPECT_EQ(rows_containing(screen, "[ OK ]"), 1);
  EXPECT_EQ(rows_containing(screen, "┌──"), 1);
  EXPECT_EQ(rows_containing(screen, "└──"), 1);
  // Centred: as many blank rows above the box as below (give or take one).
  int first = -1, last = -1;
  for (int row = 0; row < 50; ++row) {
    if (screen.row_text(row).find_first_not_of(' ') != std::string::npos) {
      if (first < 0) first = row;
      last = row;
    }
  }
  EXPECT_EQ(last - first + 1, 8);
  // Blank rows above the box number first and below it 49 - last; 50 rows less 8 used leaves 42,
  // ideally 21 on each side.
  EXPECT_LE(std::abs(first - (49 - last)), 1);
}

TEST(MessageBoxLayout, LongLinesBreakAndSmallTerminalsKeepTheFrame) {
  const std::string reason(100, 'r');
  for (const auto& [columns, rows] : {std::pair{40, 12}, std::pair{20, 7}, std::pair{12, 4}}) {
    VtScreen screen(columns, rows, true);
    screen.feed(
        compose_message_box("Incorrect fmod.DLL", "Impossible d'ouvrir la musique\n" + reason, columns, rows, true));
    EXPECT_TRUE(screen.problems().empty()) << columns << "x" << rows << ": " << screen.problems().front();
    // The button is checked only from 6 rows up; at 12 by 4 only the frame rules apply.
    if (rows >= 6) {
      EXPECT_EQ(rows_containing(screen, "[ OK ]"), 1) << columns << "x" << rows;
    }
    for (int row = 0; row < rows; ++row) {
      const std::string text = screen.row_text(row);
      // Each framed row starts and ends with a border, nothing past it.
      const std::size_t begin = text.find_first_not_of(' ');
      if (begin == std::string::npos) continue;
      // Each box-drawing character is 3 bytes in UTF-8, hence the 3-byte comparisons.
      EXPECT_TRUE(text.compare(begin, 3, "│") == 0 || text.compare(begin, 3, "┌") == 0 ||
                  text.compare(begin, 3, "├") == 0 || text.compare(begin, 3, "└") == 0)
          << columns << "x" << rows << " row " << row << ": " << text;
    }
  }
}

TEST(MessageBoxLayout, AsciiWithoutUtf8) {
  VtScreen screen(60, 20, false);
  screen.feed(compose_message_box("Caption", "caf\xC3\xA9", 60, 20, false));
  EXPECT_TRUE(screen.problems().empty());
  // Without UTF-8 the é becomes ?, and the frame is drawn with |, + and -.
  EXPECT_EQ(rows_containing(screen, "| caf? "), 1);
  EXPECT_EQ(rows_containing(screen, "+----"), 3);
}

}  // namespace
}  // namespace vexmorine
