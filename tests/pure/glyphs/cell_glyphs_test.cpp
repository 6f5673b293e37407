/*
 * Builds the 256-entry cell glyph table from a tiny version 1 PSF font and checks, byte by byte,
 * which GlyphSource filled each entry and what pixels it got. fixture_glyphs parses the font and
 * passes it to build_cell_glyphs. rows_of turns a glyph back into '#' and '.' rows, so it can be
 * compared with the same pictures that built the font.
 */
#include "glyphs/cell_glyphs.h"

#include <gtest/gtest.h>

#include "psf_fixture.h"

namespace vexmorine {
namespace {

using testing::FixtureGlyph;

// These bitmaps serve twice: as glyphs put into the font and as the rows expected back from the
// table.
const std::vector<std::string> solid(8, "########");
const std::vector<std::string> letter_o = {"........", "..####..", ".#....#.", ".#....#.",
                                           ".#....#.", "..####..", "........", "........"};
const std::vector<std::string> triangle = {"#.......", "##......", "###.....", "####....",
                                           "###.....", "##......", "#.......", "........"};

CellGlyphs fixture_glyphs() {
  PsfFont font;
  std::string error;
  // Glyph 0 has no rows, so it is blank and holds the space. EXPECT_TRUE is used because gtest's
  // ASSERT macros only work in functions returning void.
  const bool parsed = parse_psf_font(
      testing::psf1_font(8, {{{}, {U' '}}, {solid, {0x2588}}, {letter_o, {U'o'}}, {triangle, {0x25B6}}}), font, error);
  EXPECT_TRUE(parsed) << error;
  return build_cell_glyphs(font);
}

std::vector<std::string> rows_of(const CellGlyphs& glyphs, std::uint8_t byte) {
  std::vector<std::string> rows;
  for (int y = 0; y < glyphs.height; ++y) {
    std::string row;
    // Pixels are stored row-major, one value each, and any nonzero value counts as ink: at width
    // 8, pixel (3, 2) is entry 3 + 2 * 8 = 19.
    for (int x = 0; x < glyphs.width; ++x) row += glyphs.glyph(byte)[y * glyphs.width + x] != 0 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(CellGlyphs, EachByteGetsTheFontGlyphOrTheStatedFallback) {
  const CellGlyphs glyphs = fixture_glyphs();
  const std::vector<std::string> blank(8, "........");
  const struct {
    std::uint8_t byte;
    GlyphSource source;
    std::vector<std::string> rows;
  } cases[] = {
      {0x20, GlyphSource::font, blank},
      {0x00, GlyphSource::font, blank},  // a cell never written shows a blank
      {0xFF, GlyphSource::font, blank},  // no-break space
      {0xDB, GlyphSource::font, solid},
      {0x10, GlyphSource::alternate, triangle},  // ► drawn with ▶
      {0xB0,
       GlyphSource::drawn,
       {"#.#.#.#.", "........", "#.#.#.#.", "........", "#.#.#.#.", "........", "#.#.#.#.", "........"}},
      {0xB1,
       GlyphSource::drawn,
       {"#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#"}},
      {0xB2,
       GlyphSource::drawn,
       {"########", "#.#.#.#.", "########", "#.#.#.#.", "########", "#.#.#.#.", "########", "#.#.#.#."}},
      {0xDC,
       GlyphSource::drawn,
       {"........", "........", "........", "........", "########", "########", "########", "########"}},
      {0xFE,
       GlyphSource::drawn,
       {"........", "........", "..####..", "..####..", "..####..", "..####..", "........", "........"}},
      {0x01, GlyphSource::stand_in, letter_o},  // ☺ shown as 'o'
      {0xCF,
       GlyphSource::box,
       {"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"}},
  };
  // Bytes print in hex, so a failure names the cell byte.
  for (const auto& c : cases) {
    EXPECT_EQ(glyphs.source[c.byte], c.source) << std::hex << int(c.byte);
    EXPECT_EQ(rows_of(glyphs, c.byte), c.rows) << std::hex << int(c.byte);
  }
}

}  // namespace
}  // namespace vexmorine
