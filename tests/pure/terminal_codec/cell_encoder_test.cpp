#include "terminal_codec/cell_encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "terminal_codec/code_page_850.h"
#include "vt_screen.h"

namespace vexmorine {
namespace {

using testing::default_colour;
using testing::rgb_colour_flag;
using testing::VtScreen;

constexpr int cells = CellEncoder::picture_cells;

struct Picture {
  std::array<std::uint8_t, cells> chars{};
  std::array<std::uint16_t, cells> attrs{};
};

// How a terminal shows console colour c on each path.
int shown_colour(ColourPath path, int c) {
  constexpr int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  constexpr int rgb[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                           0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  return path == ColourPath::ansi16 ? ansi[c] : rgb_colour_flag | rgb[c];
}

char32_t shown_glyph(bool utf8, std::uint8_t byte) {
  return utf8 ? char32_t{console_glyph(byte)} : static_cast<char32_t>(ascii_stand_in(byte));
}

// What the second column of a cell two columns wide shows: shades and blocks
// again, a blank after anything else.
char32_t second_column_glyph(bool utf8, std::uint8_t byte) {
  const std::u16string fills = u"░▒▓█▄▀─═";
  return fills.find(console_glyph(byte)) != std::u16string::npos ? shown_glyph(utf8, byte) : U' ';
}

// Checks every terminal cell: the visible part of the picture centred (or the
// centre part of the picture when the terminal is smaller), blanks around it;
// each picture cell cell_width columns wide.
void expect_screen_shows(const VtScreen& screen, const Picture& picture, ColourPath path, bool utf8, int cell_width = 1,
                         bool check_margin = true) {
  const int visible_columns = std::min(80, screen.columns() / cell_width);
  const int visible_rows = std::min(50, screen.rows());
  const int first_column = (80 - visible_columns) / 2, first_row = (50 - visible_rows) / 2;
  const int left = (screen.columns() - visible_columns * cell_width) / 2, top = (screen.rows() - visible_rows) / 2;
  int wrong = 0;
  for (int row = 0; row < screen.rows(); ++row) {
    for (int column = 0; column < screen.columns(); ++column) {
      const testing::ScreenCell& shown = screen.at(column, row);
      const int x = (column - left) / cell_width + first_column, y = row - top + first_row;
      const bool inside =
          column >= left && column < left + visible_columns * cell_width && row >= top && row < top + visible_rows;
      bool right = true;
      if (inside) {
        const int cell = x + 80 * y;
        const bool second = (column - left) % cell_width == 1;
        const char32_t glyph =
            second ? second_column_glyph(utf8, picture.chars[cell]) : shown_glyph(utf8, picture.chars[cell]);
        right = shown.glyph == glyph && shown.background == shown_colour(path, (picture.attrs[cell] >> 4) & 15) &&
                (glyph == U' ' || shown.foreground == shown_colour(path, picture.attrs[cell] & 15));
      } else {
        right = !check_margin || (shown.glyph == U' ' && shown.background == default_colour);
      }
      if (!right && wrong++ < 5) {
        ADD_FAILURE() << "terminal cell " << column << "," << row << (inside ? " (picture)" : " (margin)")
                      << " shows U+" << std::hex << static_cast<int>(shown.glyph) << " fg " << shown.foreground
                      << " bg " << shown.background;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Changes a share of the cells: sometimes the character, sometimes one of the
// colours, sometimes everything, with all 256 bytes in play and colours
// 0..last_colour (few colours make the encoder group cells by colour).
void change_cells(Picture& picture, double share, std::mt19937& random, int last_colour = 15) {
  std::uniform_real_distribution<double> chance(0, 1);
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), colour(0, last_colour);
  for (int cell = 0; cell < cells; ++cell) {
    if (chance(random) >= share) continue;
    auto& character = picture.chars[static_cast<std::size_t>(cell)];
    auto& attribute = picture.attrs[static_cast<std::size_t>(cell)];
    switch (kind(random)) {
      case 0: character = static_cast<std::uint8_t>(byte(random)); break;
      case 1: attribute = static_cast<std::uint16_t>((attribute & 0xF0) | colour(random)); break;
      case 2: attribute = static_cast<std::uint16_t>((attribute & 0x0F) | colour(random) << 4); break;
      default:
        character = static_cast<std::uint8_t>(byte(random));
        attribute = static_cast<std::uint16_t>(colour(random) << 4 | colour(random));
    }
  }
}

struct Layout {
  int columns, rows;
  bool wrap;
  int cell_width = 1;
};
void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.columns << "x" << layout.rows << (layout.wrap ? " wrap" : "") << " cells of " << layout.cell_width;
}

class CellEncoderRoundTrip : public ::testing::TestWithParam<std::tuple<ColourPath, bool, Layout>> {};

TEST_P(CellEncoderRoundTrip, TheTerminalShowsEveryFrame) {
  const auto [path, utf8, layout] = GetParam();
  CellEncoder encoder(path, utf8, layout.columns, layout.rows);
  encoder.set_cell_width(layout.cell_width);
  VtScreen screen(layout.columns, layout.rows, layout.wrap);
  screen.fill(U'X');  // whatever was there before the show
  Picture picture;
  std::mt19937 random(1234);
  const double shares[] = {1.0, 0.0, 0.002, 0.05, 0.3, 1.0, 0.6, 0.01, 0.9, 0.15};
  for (int frame = 0; frame < 20; ++frame) {
    const double share = shares[frame % 10];
    change_cells(picture, share, random, frame < 10 ? 15 : 2);
    const std::string_view bytes = encoder.encode(picture.chars.data(), picture.attrs.data());
    screen.feed(bytes);
    EXPECT_TRUE(screen.problems().empty()) << screen.problems().front();
    EXPECT_FALSE(screen.synchronized_update());
    expect_screen_shows(screen, picture, path, utf8, layout.cell_width);
    if (HasFailure()) return;
  }
  EXPECT_EQ(encoder.clipped(), layout.columns < 80 * layout.cell_width || layout.rows < 50);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CellEncoderRoundTrip,
    ::testing::Combine(::testing::Values(ColourPath::ansi16, ColourPath::truecolor), ::testing::Bool(),
                       ::testing::Values(Layout{80, 50, false}, Layout{80, 50, true}, Layout{120, 60, false},
                                         Layout{81, 51, true}, Layout{60, 20, false}, Layout{79, 49, false},
                                         Layout{200, 10, false}, Layout{1, 1, false}, Layout{160, 50, false, 2},
                                         Layout{171, 55, true, 2}, Layout{161, 51, true, 2}, Layout{100, 55, false, 2},
                                         Layout{1, 1, false, 2})),
    [](const auto& case_info) {
      const Layout layout = std::get<2>(case_info.param);
      return std::string(std::get<0>(case_info.param) == ColourPath::ansi16 ? "ansi16" : "truecolor") +
             (std::get<1>(case_info.param) ? "_utf8_" : "_ascii_") + std::to_string(layout.columns) + "x" +
             std::to_string(layout.rows) + (layout.wrap ? "_wrap" : "") + (layout.cell_width == 2 ? "_double" : "");
    });

TEST(CellEncoder, ResizeRedrawsEverything) {
  CellEncoder encoder(ColourPath::truecolor, true);
  Picture picture;
  std::mt19937 random(99);
  change_cells(picture, 1.0, random);
  encoder.encode(picture.chars.data(), picture.attrs.data());
  for (const Layout layout : {Layout{100, 40, false}, Layout{70, 60, false}, Layout{80, 50, false}}) {
    encoder.resize(layout.columns, layout.rows);
    VtScreen screen(layout.columns, layout.rows, false);
    screen.fill(U'#');  // a resized terminal keeps bits of the old screen
    screen.feed(encoder.encode(picture.chars.data(), picture.attrs.data()));
    EXPECT_TRUE(screen.problems().empty());
    expect_screen_shows(screen, picture, ColourPath::truecolor, true);
  }
}

TEST(CellEncoder, InvalidateRedrawsEverything) {
  CellEncoder encoder(ColourPath::ansi16, true);
  Picture picture;
  std::mt19937 random(7);
  change_cells(picture, 1.0, random);
  encoder.encode(picture.chars.data(), picture.attrs.data());
  encoder.invalidate();
  VtScreen screen(80, 50, false);
  screen.fill(U'?');  // a message box was drawn over the picture
  screen.feed(encoder.encode(picture.chars.data(), picture.attrs.data()));
  expect_screen_shows(screen, picture, ColourPath::ansi16, true);
}

struct MarginCase {
  const char* name;
  int columns, rows, cell_width;
  ColourPath path;
  int note_row, note_column;  // where the note starts; -1: no room for it
  int note_width;             // the columns it may take
};

class CellEncoderMargin : public ::testing::TestWithParam<MarginCase> {};

// With a black margin every terminal cell outside the picture is the
// console's black, and the note sits under the picture or right of it, in
// light grey; an empty note leaves black blanks where it was.
TEST_P(CellEncoderMargin, MarginIsBlackAndHoldsTheNote) {
  const MarginCase& c = GetParam();
  CellEncoder encoder(c.path, true, c.columns, c.rows);
  encoder.set_cell_width(c.cell_width);
  encoder.set_black_margin(true);
  Picture picture;
  std::mt19937 random(5);
  change_cells(picture, 1.0, random);
  VtScreen screen(c.columns, c.rows, false);
  screen.fill(U'#');
  const std::string note = "segment 9 of 17, 176.3 s";
  encoder.set_note(note);
  screen.feed(encoder.encode(picture.chars.data(), picture.attrs.data()));
  EXPECT_TRUE(screen.problems().empty());
  const int width = 80 * c.cell_width;
  const int left = (c.columns - width) / 2, top = (c.rows - 50) / 2;
  const int black = shown_colour(c.path, 0);
  // Cut to its place, the cut shown by "...".
  const std::string expected =
      note.size() <= static_cast<std::size_t>(c.note_width)
          ? note
          : note.substr(0, static_cast<std::size_t>(std::max(0, c.note_width - 3))) +
                std::string("...").substr(0, static_cast<std::size_t>(std::min(3, c.note_width)));
  const auto shown = static_cast<int>(expected.size());
  for (int y = 0; y < c.rows; ++y) {
    for (int x = 0; x < c.columns; ++x) {
      if (x >= left && x < left + width && y >= top && y < top + 50) continue;
      const testing::ScreenCell& cell = screen.at(x, y);
      EXPECT_EQ(cell.background, black) << x << ", " << y;
      const bool in_note = y == c.note_row && x >= c.note_column && x < c.note_column + shown;
      EXPECT_EQ(cell.glyph,
                in_note ? static_cast<char32_t>(expected[static_cast<std::size_t>(x - c.note_column)]) : U' ')
          << x << ", " << y;
      if (in_note) {
        EXPECT_EQ(cell.foreground, shown_colour(c.path, 7)) << x << ", " << y;
      }
    }
  }
  // Taken away: black blanks, the picture untouched.
  encoder.set_note("");
  screen.feed(encoder.encode(picture.chars.data(), picture.attrs.data()));
  EXPECT_TRUE(screen.problems().empty());
  if (c.note_row >= 0) {
    for (int x = c.note_column; x < c.note_column + shown; ++x) {
      EXPECT_EQ(screen.at(x, c.note_row).glyph, U' ') << x;
      EXPECT_EQ(screen.at(x, c.note_row).background, black) << x;
    }
  }
  expect_screen_shows(screen, picture, c.path, true, c.cell_width, /*check_margin=*/false);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CellEncoderMargin,
    ::testing::Values(MarginCase{"room_below", 100, 56, 1, ColourPath::ansi16, 53, 10, 90},
                      MarginCase{"one_row_below", 80, 51, 1, ColourPath::truecolor, 50, 0, 80},
                      MarginCase{"columns_right_only", 170, 50, 2, ColourPath::truecolor, 49, 165, 5},
                      MarginCase{"no_room", 80, 50, 1, ColourPath::ansi16, -1, 0, 0}),
    [](const ::testing::TestParamInfo<MarginCase>& param_info) { return std::string(param_info.param.name); });

struct LongNoteCase {
  const char* name;
  int columns, rows, cell_width;
  std::size_t length;    // of the note
  const char* expected;  // the note's row from its start: the note, "..." where it is cut
  int note_row, note_column;
};

class CellEncoderLongNote : public ::testing::TestWithParam<LongNoteCase> {};

// A note takes the row below the picture up to the terminal's right edge,
// and is cut there with "..."; one that fits is shown whole.
TEST_P(CellEncoderLongNote, UsesTheRowAndIsCutWithAnEllipsis) {
  const LongNoteCase& c = GetParam();
  CellEncoder encoder(ColourPath::ansi16, true, c.columns, c.rows);
  encoder.set_cell_width(c.cell_width);
  std::string note;
  for (std::size_t i = 0; i < c.length; ++i) note += static_cast<char>('a' + i % 26);
  encoder.set_note(note);
  Picture picture;
  VtScreen screen(c.columns, c.rows, false);
  screen.feed(encoder.encode(picture.chars.data(), picture.attrs.data()));
  EXPECT_TRUE(screen.problems().empty());
  std::u32string row;
  for (int x = c.note_column; x < c.columns; ++x) row += screen.at(x, c.note_row).glyph;
  std::u32string expected;
  for (const char* k = c.expected; *k != 0; ++k) expected += static_cast<char32_t>(*k);
  EXPECT_EQ(row.substr(0, row.find_last_not_of(U' ') + 1), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CellEncoderLongNote,
    ::testing::Values(LongNoteCase{"wide_terminal_shows_it_whole", 160, 52, 2, 70,
                                   "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr", 51, 0},
                      LongNoteCase{"cut_at_the_row_end", 20, 52, 1, 30, "abcdefghijklmnopq...", 51, 0},
                      LongNoteCase{"fits_exactly", 20, 52, 1, 20, "abcdefghijklmnopqrst", 51, 0}),
    [](const ::testing::TestParamInfo<LongNoteCase>& param_info) { return std::string(param_info.param.name); });

TEST(CellEncoder, AnUnchangedFrameSendsNothing) {
  CellEncoder encoder(ColourPath::truecolor, true);
  Picture picture;
  std::mt19937 random(3);
  change_cells(picture, 1.0, random);
  const std::string first(encoder.encode(picture.chars.data(), picture.attrs.data()));
  EXPECT_EQ(first.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
  EXPECT_TRUE(encoder.encode(picture.chars.data(), picture.attrs.data()).empty());

  // A blank shows no ink: its foreground colour does not matter.
  picture.chars[123] = ' ';
  picture.chars[124] = 0;
  encoder.encode(picture.chars.data(), picture.attrs.data());
  picture.attrs[123] = static_cast<std::uint16_t>((picture.attrs[123] & 0xF0) | ((picture.attrs[123] + 1) & 0x0F));
  picture.attrs[124] = static_cast<std::uint16_t>((picture.attrs[124] & 0xF0) | ((picture.attrs[124] + 5) & 0x0F));
  EXPECT_TRUE(encoder.encode(picture.chars.data(), picture.attrs.data()).empty());
}

TEST(CellEncoder, SmallChangesTakeTheShortestPath) {
  CellEncoder encoder(ColourPath::ansi16, true);
  Picture picture;
  picture.chars.fill('A');
  picture.attrs.fill(0x07);
  encoder.encode(picture.chars.data(), picture.attrs.data());
  const auto frame = [&](int cell, char character) {
    picture.chars[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(character);
    const std::string_view bytes = encoder.encode(picture.chars.data(), picture.attrs.data());
    return std::string(bytes.substr(8, bytes.size() - 16));  // without synchronized update
  };
  // The cursor ended in the last column, where its column is not trusted.
  EXPECT_EQ(frame(40 + 80 * 25, 'B'), "\x1b[26;41HB");
  EXPECT_EQ(frame(41 + 80 * 25, 'C'), "C");          // right where the cursor is
  EXPECT_EQ(frame(43 + 80 * 25, 'D'), "AD");         // one unchanged cell: print it again
  EXPECT_EQ(frame(60 + 80 * 25, 'E'), "\x1b[61GE");  // a longer gap: jump
  EXPECT_EQ(frame(0 + 80 * 26, 'F'), "\r\nF");       // start of the next row
  EXPECT_EQ(frame(1 + 80 * 27, 'G'), "\x1b[BG");     // straight down
  EXPECT_EQ(frame(1 + 80 * 27, 'H'), "\bH");         // one back
  EXPECT_EQ(frame(0 + 80 * 0, 'I'), "\x1b[HI");      // home
  picture.attrs[10] = 0x1C;                          // bright red on blue: ANSI 91 on 44
  EXPECT_EQ(frame(10, 'J'), "\x1b[9C\x1b[91;44mJ");
}

TEST(CellEncoder, FinishLeavesTheCursorBelowThePicture) {
  CellEncoder encoder(ColourPath::truecolor, true);
  Picture picture;
  picture.chars.fill(0xB1);
  picture.attrs.fill(0x4E);
  VtScreen screen(80, 60, true);
  screen.feed(encoder.encode(picture.chars.data(), picture.attrs.data()));
  screen.feed(encoder.finish());
  EXPECT_TRUE(screen.problems().empty());
  EXPECT_EQ(screen.cursor_row(), 50);
  EXPECT_EQ(screen.cursor_column(), 0);
  screen.feed("x");
  EXPECT_EQ(screen.at(0, 50).background, default_colour);
}

TEST(CellEncoder, WorstFrameFitsItsBuffer) {
  // Every cell changes both colours and character every frame, on a terminal
  // as large as allowed, so each cell needs its own jump and full colours;
  // with cells two columns wide too.
  for (int cell_width : {1, 2}) {
    CellEncoder encoder(ColourPath::truecolor, true, CellEncoder::largest_terminal_side,
                        CellEncoder::largest_terminal_side);
    encoder.set_cell_width(cell_width);
    Picture picture;
    for (int frame = 0; frame < 3; ++frame) {
      for (int cell = 0; cell < cells; ++cell) {
        picture.chars[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(cell % 2 == frame % 2 ? 0xB2 : 0x10);
        picture.attrs[static_cast<std::size_t>(cell)] = static_cast<std::uint16_t>((cell * 37 + frame * 11) & 0xFF);
      }
      const std::string_view bytes = encoder.encode(picture.chars.data(), picture.attrs.data());
      EXPECT_FALSE(bytes.empty());
      EXPECT_LE(bytes.size(), encoder.buffer_capacity()) << "cells " << cell_width << " wide";
    }
  }
}

}  // namespace
}  // namespace vexmorine
