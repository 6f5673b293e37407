/*
 * Feeds parse_psf_font fonts built byte by byte with psf_fixture, in both PSF versions. It checks
 * the dimensions, the code-point lookup through glyph_for (a glyph index, or -1 when there is
 * none), pixel reads through ink(glyph, x, y), and the error text for damaged input.
 */
#include "glyphs/psf_font.h"

#include <gtest/gtest.h>

#include "psf_fixture.h"

namespace vexmorine {
namespace {

using testing::FixtureGlyph;

// Version 1 pads these five glyphs to 256 blank ones with no code points, which is why glyph_count
// is 256.
const std::vector<FixtureGlyph> fixture_glyphs = {
    {{}, {U' '}},
    {{"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}, {U'\\'}},
    // Two code points, then a sequence (A + combining grave) that must not be read as A.
    {{"...##...", "..#..#..", ".#....#.", ".######.", ".#....#.", ".#....#.", "........", "........"},
     {U'A', 0x0391},
     {U'A', 0x0300}},
    {{"########", "########", "########", "########", "########", "########", "########", "########"}, {0x2588}},
    // Claims A again: the first glyph keeps it.
    {{"#"}, {U'A', 0x25B6}},
};

TEST(PsfFont, ReadsVersionOneGlyphsAndUnicodeTable) {
  PsfFont font;
  std::string error;
  ASSERT_TRUE(parse_psf_font(testing::psf1_font(8, fixture_glyphs), font, error)) << error;
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, 8);
  EXPECT_EQ(font.glyph_count, 256);
  EXPECT_EQ(font.glyph_for(U' '), 0);
  EXPECT_EQ(font.glyph_for(U'\\'), 1);
  EXPECT_EQ(font.glyph_for(U'A'), 2);
  EXPECT_EQ(font.glyph_for(0x0391), 2);
  EXPECT_EQ(font.glyph_for(0x0300), -1);  // only inside a sequence
  EXPECT_EQ(font.glyph_for(0x2588), 3);
  // 0x25B6 still reaches glyph 4, although that glyph's A was not kept.
  EXPECT_EQ(font.glyph_for(0x25B6), 4);
  EXPECT_EQ(font.glyph_for(U'B'), -1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(font.ink(1, x, y), x == y) << x << "," << y;
  }
  // Glyph 2's top row is ...##..., so x = 3 is ink and x = 2 is not.
  EXPECT_TRUE(font.ink(2, 3, 0));
  EXPECT_FALSE(font.ink(2, 2, 0));
}

TEST(PsfFont, ReadsVersionTwoOfAnyWidth) {
  const std::vector<FixtureGlyph> glyphs = {
      {{"..........", ".........."}, {U' '}},
      {{"#........#", ".##########"}, {0x2591, 0x00E9}},  // second row: the 11th character is beyond the width
      {{"#.........", "........#."}, {0x263A}, {0x263A, 0xFE0F}},
  };
  PsfFont font;
  std::string error;
  ASSERT_TRUE(parse_psf_font(testing::psf2_font(10, 2, glyphs), font, error)) << error;
  EXPECT_EQ(font.width, 10);
  EXPECT_EQ(font.height, 2);
  // A width of 10 needs (10 + 7) / 8 = 2 bytes per row.
  EXPECT_EQ(font.bytes_per_row, 2);
  EXPECT_EQ(font.glyph_count, 3);
  EXPECT_EQ(font.glyph_for(0x2591), 1);
  EXPECT_EQ(font.glyph_for(0x00E9), 1);
  EXPECT_EQ(font.glyph_for(0x263A), 2);
  EXPECT_EQ(font.glyph_for(0xFE0F), -1);
  EXPECT_TRUE(font.ink(1, 0, 0));
  EXPECT_TRUE(font.ink(1, 9, 0));
  EXPECT_FALSE(font.ink(1, 5, 0));
  // Characters of the second row beyond index 9 are never read, so that row is ink at x = 1 to 9
  // and not at x = 0.
  EXPECT_FALSE(font.ink(1, 0, 1));
  EXPECT_TRUE(font.ink(1, 9, 1));
  EXPECT_TRUE(font.ink(2, 8, 1));
}

TEST(PsfFont, RefusesDamagedFonts) {
  std::vector<std::uint8_t> no_table = testing::psf1_font(8, fixture_glyphs);
  no_table[2] = 0x00;
  std::vector<std::uint8_t> cut_glyphs = testing::psf1_font(8, fixture_glyphs);
  // The whole font needs 4 header bytes plus 256 glyphs of 8 bytes, 2052 bytes in all, so 100
  // bytes end inside the glyphs.
  cut_glyphs.resize(100);
  std::vector<std::uint8_t> cut_table = testing::psf1_font(8, fixture_glyphs);
  // Dropping 3 bytes removes the final terminator and half of the one before it.
  cut_table.resize(cut_table.size() - 3);
  std::vector<std::uint8_t> bad_utf8 = testing::psf2_font(8, 2, {{{}, {U'a'}}});
  bad_utf8[bad_utf8.size() - 2] = 0xC3;  // a lead byte followed by the FF terminator
  std::vector<std::uint8_t> too_wide = testing::psf2_font(8, 2, {{{}, {U'a'}}});
  // Byte 28 starts the width field: 4 magic bytes and six 32-bit fields come before it.
  too_wide[28] = 33;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a PC Screen Font"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PC Screen Font"},
      {"no table", no_table, "no Unicode table"},
      {"glyphs cut", cut_glyphs, "glyphs are cut short"},
      {"table cut", cut_table, "Unicode table is cut short"},
      {"bad UTF-8", bad_utf8, "malformed UTF-8"},
      {"too wide", too_wide, "not within 32x64"},
  };
  for (const auto& c : cases) {
    PsfFont font;
    std::string error;
    EXPECT_FALSE(parse_psf_font(c.bytes, font, error)) << c.name;
    // Each refusal must also name its reason somewhere in the error text.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace vexmorine
