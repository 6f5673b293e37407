/*
 * Tests choose_cell_width, columns_needed and compose_size_notice. The cases expect automatic
 * width to give 2 only when at least 160 columns and 50 rows are available, and a fixed setting to
 * return itself. Each notice is fed onto a VtScreen filled with '#'. The test then checks that no
 * cell keeps its '#', that the needed size, the actual size and the keys appear in order, and that
 * every line is centred.
 */
#include "terminal_codec/terminal_size_notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "vt_screen.h"

namespace vexmorine {
namespace {

TEST(CellWidth, AutomaticDoublesOnlyWhereTheWholeSquarePictureFits) {
  struct Case {
    int setting, columns, rows, width;
  };
  // 170 x 55 doubles, but 159 x 50 and 200 x 49 do not: both dimensions must reach 160 x 50.
  const Case cases[] = {
      {automatic_cell_width, 160, 50, 2},
      {automatic_cell_width, 170, 55, 2},
      {automatic_cell_width, 159, 50, 1},
      {automatic_cell_width, 200, 49, 1},
      {automatic_cell_width, 100, 55, 1},
      {automatic_cell_width, 80, 24, 1},
      {1, 300, 100, 1},
      {2, 80, 24, 2},
      {2, 160, 50, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_cell_width(c.setting, c.columns, c.rows), c.width)
        << c.setting << " on " << c.columns << "x" << c.rows;
  }
  // Automatic width asks for the 80 columns of width 1.
  EXPECT_EQ(columns_needed(automatic_cell_width), 80);
  EXPECT_EQ(columns_needed(1), 80);
  EXPECT_EQ(columns_needed(2), 160);
}

// The text of a screen, one string per row, trailing blanks removed.
std::string row_of(const testing::VtScreen& screen, int row) {
  std::string text = screen.row_text(row);
  // On an all-blank row, find_last_not_of returns npos, and npos + 1 wraps to 0, which erases the
  // whole row.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string all_text(const testing::VtScreen& screen) {
  std::string text;
  for (int row = 0; row < screen.rows(); ++row) text += row_of(screen, row) + "\n";
  return text;
}

TEST(SizeNotice, SaysWhatIsNeededWhatIsThereAndTheKeys) {
  struct Case {
    int setting, columns, rows;
    bool utf8;
    std::vector<std::string> expected;  // substrings, in this order
  };
  // With UTF-8 the keys are separated by a middle dot, bytes C2 B7; without it, by a hyphen.
  const Case cases[] = {
      {automatic_cell_width,
       80,
       24,
       true,
       {"The show needs a terminal of 80 x 50 (columns x rows).", "This one is 80 x 24.", "Enlarge the window",
        "At 160 x 50 it shows in its true proportions.", "Enter: start anyway \xC2\xB7 Esc: quit"}},
      {2, 120, 40, false, {"160 x 50", "This one is 120 x 40.", "Enter: start anyway - Esc: quit"}},
      {1, 30, 20, true, {"The show needs a", "80 x 50", "This one is 30 x 20.", "Enter: start anyway", "Esc: quit"}},
  };
  for (const Case& c : cases) {
    testing::VtScreen screen(c.columns, c.rows, false);
    screen.fill(U'#');
    screen.feed(compose_size_notice(c.setting, c.columns, c.rows, c.utf8));
    EXPECT_TRUE(screen.problems().empty());
    const std::string text = all_text(screen);
    // No '#' left means the notice cleared or rewrote every cell of the screen.
    EXPECT_EQ(text.find('#'), std::string::npos) << text;
    std::size_t from = 0;
    for (const std::string& part : c.expected) {
      const std::size_t found = text.find(part, from);
      ASSERT_NE(found, std::string::npos) << part << " in\n" << text;
      from = found + part.size();
    }
    // The line about true proportions appears exactly when the setting is automatic.
    EXPECT_EQ(c.setting == automatic_cell_width, text.find("true proportions") != std::string::npos);
    // Centred: as many blanks before each line as after it, give or take one.
    for (int row = 0; row < c.rows; ++row) {
      const std::string line = row_of(screen, row);
      if (line.empty()) continue;
      const auto left = static_cast<int>(line.find_first_not_of(' '));
      const auto characters = static_cast<int>(std::count_if(
          line.begin(), line.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
      // row_of dropped the trailing blanks, so what the line does not fill is the blank count on
      // its right.
      const int right = c.columns - characters;
      EXPECT_LE(std::abs(left - right), 1) << line;
    }
  }
}

TEST(SizeNotice, ATinyTerminalGetsWhatFits) {
  testing::VtScreen screen(6, 3, false);
  screen.feed(compose_size_notice(automatic_cell_width, 6, 3, true));
  EXPECT_TRUE(screen.problems().empty());
  // On 6 by 3 only a word fits per line: "The" has one blank before it and two after.
  EXPECT_EQ(row_of(screen, 0), " The");
}

}  // namespace
}  // namespace vexmorine
