/*
 * Draws a screen of cell bytes and attributes through CellPicture at scales 1 to 3 and checks the
 * colours. The font has only a blank space and a backslash diagonal, so every cell but one is
 * plain background.
 */
#include "glyphs/cell_picture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "psf_fixture.h"

namespace vexmorine {
namespace {

using testing::FixtureGlyph;

CellGlyphs diagonal_glyphs() {
  PsfFont font;
  std::string error;
  const std::vector<std::string> diagonal = {"#.......", ".#......", "..#.....", "...#....",
                                             "....#...", ".....#..", "......#.", ".......#"};
  EXPECT_TRUE(parse_psf_font(testing::psf1_font(8, {{{}, {U' '}}, {diagonal, {U'\\'}}}), font, error)) << error;
  return build_cell_glyphs(font);
}

// 4000 cells are 80 columns by 50 rows, which at 8 pixels per cell gives the 640 by 400 picture
// checked below.
struct Cells {
  std::uint8_t chars[4000];
  std::uint16_t attrs[4000];
};

// Blue background and yellow ink everywhere; cell (3, 2) is a diagonal in
// white on red, with the high attribute bits set (ignored).
Cells test_cells() {
  Cells cells;
  std::memset(cells.chars, ' ', sizeof cells.chars);
  for (std::uint16_t& attribute : cells.attrs) attribute = 0x1E;
  cells.chars[3 + 80 * 2] = '\\';
  cells.attrs[3 + 80 * 2] = 0xFF4F;
  return cells;
}

TEST(CellPicture, DrawsGlyphsInThePaletteAtEveryScale) {
  const CellGlyphs glyphs = diagonal_glyphs();
  const Cells cells = test_cells();
  for (const int scale : {1, 2, 3}) {
    const CellPicture picture(glyphs, scale);
    ASSERT_EQ(picture.width(), 640 * scale);
    ASSERT_EQ(picture.height(), 400 * scale);
    // Three bytes per pixel, row-major, read back by pixel below.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width()) * picture.height() * 3);
    picture.draw(cells.chars, cells.attrs, rgb.data());
    auto pixel = [&](int x, int y) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * picture.width() + x) * 3];
      return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> blue = {0, 0, 128}, red = {128, 0, 0}, white = {255, 255, 255};
    EXPECT_EQ(pixel(0, 0), blue);
    EXPECT_EQ(pixel(picture.width() - 1, picture.height() - 1), blue);
    // Cell (3, 2) starts at pixel (3 * 8, 2 * 8) = (24, 16), times the scale.
    for (int y = 0; y < 8 * scale; ++y) {
      for (int x = 0; x < 8 * scale; ++x) {
        // The diagonal grows into scale-by-scale blocks: at scale 3, pixel (4, 5) reads glyph
        // pixel (1, 1) and is ink.
        const bool ink = x / scale == y / scale;
        EXPECT_EQ(pixel(24 * scale + x, 16 * scale + y), ink ? white : red) << scale << ": " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace vexmorine
