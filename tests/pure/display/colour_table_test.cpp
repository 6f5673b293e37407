/*
 * Tests the precomputed colour table and quantize_cell. A table entry is found by packing three
 * 6-bit channel levels into one index. Each entry holds the nearest palette colour as a background
 * attribute (index times 16), the second nearest as a foreground attribute, and a ratio between
 * 0.5 and 1. quantize_cell turns an RGB value in [0, 1] into an entry, writes that entry's
 * attribute to the cell, and writes a glyph picked from one of the glyph ramps by the mode and the
 * ratio. Block modes choose the ramp by the cell's position, and colours outside [0, 1] or NaN
 * leave the cell unchanged.
 */
#include "display/colour_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "display/frame_buffers.h"

namespace vexmorine {
namespace {

class ColourTableTest : public ::testing::Test {
 protected:
  // The fixture reads the process-wide table and names the chars and attrs arrays of its own
  // Cells, so tests can inspect what quantize_cell wrote.
  const ColourTable& colour_table = vexmorine::colour_table();
  Cells cells{};
  std::uint8_t (&cell_chars)[screen_cells] = cells.chars;
  std::uint16_t (&cell_attrs)[screen_cells] = cells.attrs;

  void quantize_cell(int cell, float r, float g, float b, GlyphMode mode) {
    vexmorine::quantize_cell(colour_table, cells, cell, r, g, b, mode);
  }

  // Each level is 0..63. For example, pure red (63, 0, 0) is entry 63 * 4096 = 258048.
  static int entry(int ri, int gi, int bi) { return ri * 4096 + gi * 64 + bi; }
};

struct TableCase {
  int ri, gi, bi;
  int nearest, second;
  float ratio;
};

TEST_F(ColourTableTest, EntriesFollowTheNearestColoursAndTheirTies) {
  // Ratio 0.5 means both candidate colours are equally near, as for level 16 red, which is halfway
  // between black and red. Ratio 1 means the colour is the palette colour itself.
  const TableCase cases[] = {
      {0, 0, 0, 0, 4, 1.0f},         // black; 1, 2 and 4 tie, the last wins
      {63, 63, 63, 15, 7, 0.9375f},  // white
      {63, 0, 0, 12, 4, 0.96875f},   // red
      {15, 0, 0, 0, 4, 0.53125f},    // a quarter red
      {16, 0, 0, 4, 0, 0.5f},        // exactly between black and red
      {48, 48, 48, 7, 15, 1.0f},     // on light grey
      {32, 32, 32, 8, 7, 1.0f},      // on dark grey
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ri << "," << c.gi << "," << c.bi);
    const int e = entry(c.ri, c.gi, c.bi);
    // The background attribute keeps the palette index in the high nibble. For example, white,
    // index 15, gives 240.
    EXPECT_EQ(colour_table.background_attribute[e], c.nearest * 16);
    EXPECT_EQ(colour_table.foreground_attribute[e], c.second);
    EXPECT_FLOAT_EQ(colour_table.ratio[e], c.ratio);
  }
}

// ASSERT stops at the first entry outside [0.5, 1] rather than flooding the output. Exactly 9
// entries may hit 1.
TEST_F(ColourTableTest, OnlyThePaletteColoursZeroToEightHaveRatioOne) {
  int ones = 0;
  for (int e = 0; e < colour_table_size; ++e) {
    ASSERT_GE(colour_table.ratio[e], 0.5f);
    ASSERT_LE(colour_table.ratio[e], 1.0f);
    // The bool comparison adds 0 or 1.
    ones += colour_table.ratio[e] == 1.0f;
  }
  EXPECT_EQ(ones, 9);
}

struct QuantizeCase {
  float r, g, b;
  GlyphMode mode;
  std::uint16_t attribute;
  std::uint8_t character;
};

TEST_F(ColourTableTest, QuantizeCellPicksAttributeAndGlyph) {
  using enum GlyphMode;
  // The attribute is background * 16 + foreground from the entry. White gives 0xF7 (15 on 7). A
  // quarter red gives 0x04, black on red from the entry with ratio 0.53125. The glyph position is
  // truncated: 165 - 36 * 0.53125 = 145.875 gives 145.
  const QuantizeCase cases[] = {
      {0, 0, 0, dots, 0x04, 0x20},
      {0, 0, 0, shades, 0x04, 0x20},
      {0, 0, 0, box_lines, 0x04, 0xB3},  // the ramp of box lines starts with a line
      {1, 1, 1, dots, 0xF7, 0x20},
      {1, 1, 1, shades, 0xF7, 0x20},
      {1, 0, 0, dots, 0xC4, 0x20},
      {0.25f, 0, 0, dots, 0x04, 0xFB},
      {0.25f, 0, 0, shades, 0x04, 0xB0},
      {16 / 63.0f, 0, 0, dots, 0x40, 0xFB},
      {16 / 63.0f, 0, 0, shades, 0x40, 0xB1},
      // Values past the last mode behave as dots.
      {0.25f, 0, 0, static_cast<GlyphMode>(14), 0x04, 0xFB},
      {0.25f, 0, 0, static_cast<GlyphMode>(255), 0x04, 0xFB},
      {0.25f, 0, 0, accented_letters, 0x04, 145},  // 165 - 36 * 0.53125
      {0.25f, 0, 0, faces_and_suits, 0x04, 3},     // 7 - 6 * 0.53125
      {0.25f, 0, 0, arrows, 0x04, 25},             // 29 - 6 * 0.53125
      {0.25f, 0, 0, digits, 0x04, '5'},            // 11 - 5.84 -> position 5
  };
  for (const QuantizeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b << " mode " << static_cast<int>(c.mode));
    // Cell 123 is reused and overwritten by every case.
    quantize_cell(123, c.r, c.g, c.b, c.mode);
    EXPECT_EQ(cell_attrs[123], c.attribute);
    EXPECT_EQ(cell_chars[123], c.character);
  }
}

TEST_F(ColourTableTest, BlockModesChooseTheRuleByPosition) {
  // A quarter red (ratio 0.53125) in the four kinds of block; small checkers
  // have blocks of 2 cells, large ones of 10 cells.
  struct BlockCase {
    int x, y;  // in blocks
    std::uint8_t character;
  };
  const BlockCase cases[] = {
      {0, 0, 25},    // neither odd: arrows
      {1, 0, 'o'},   // odd column block: the letters' ramp cut to 20, 20 - 10.625 -> 9
      {0, 1, 0x11},  // odd row block: triangles
      {1, 1, 0xB0},  // both: shades
      {3, 2, 'o'},
  };
  for (const BlockCase& c : cases) {
    for (const auto& [mode, block] :
         {std::pair{GlyphMode::small_checkers, 2}, std::pair{GlyphMode::large_checkers, 10}}) {
      // The cell index is column + screen_columns * row, with block coordinates scaled by the
      // block size. For example, (3, 2) in large checkers is column 30, row 20.
      const int cell = c.x * block + screen_columns * c.y * block;
      quantize_cell(cell, 0.25f, 0, 0, mode);
      EXPECT_EQ(cell_chars[cell], c.character) << "block of " << block << " at " << c.x << "," << c.y;
    }
  }
}

TEST_F(ColourTableTest, RampsHaveTheirDocumentedLengths) {
  // strlen counts up to the terminating zero, so each ramp is a zero-terminated string with no
  // zero byte inside.
  const std::size_t lengths[glyph_ramp_count] = {7, 21, 11, 2, 5, 4, 23, 8, 8};
  for (int ramp = 0; ramp < glyph_ramp_count; ++ramp) {
    EXPECT_EQ(std::strlen(glyph_ramps[ramp]), lengths[ramp]) << "ramp " << ramp;
  }
}

TEST_F(ColourTableTest, UndisplayableColoursLeaveTheCellAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first two colours are just outside [0, 1]. NaN fails every comparison, so it must be
  // turned away too, not slip through a range check.
  const float bad[][3] = {{-0.0001f, 0, 0}, {0, 1.0001f, 0}, {0, 0, nan}, {nan, nan, nan}};
  for (const auto& colour : bad) {
    // The marker is reset before each call, so any write by quantize_cell would show.
    cell_chars[7] = 'x';
    cell_attrs[7] = 0x5A;
    quantize_cell(7, colour[0], colour[1], colour[2], GlyphMode::dots);
    EXPECT_EQ(cell_chars[7], 'x');
    EXPECT_EQ(cell_attrs[7], 0x5A);
  }
}

}  // namespace
}  // namespace vexmorine
