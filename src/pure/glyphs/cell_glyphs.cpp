#include "glyphs/cell_glyphs.h"

#include <optional>

#include "console/code_page_850.h"

namespace vexmorine {
namespace {

// One look-alike pair: when the font lacks `wanted`, its glyph for `instead` may serve.
struct Alternate {
  char32_t wanted, instead;
};
// Look-alikes, tried in order.
constexpr Alternate alternates[] = {
    {0x25BA, 0x25B6}, {0x25BA, 0x25B8},  // ► -> ▶ ▸
    {0x25C4, 0x25C0}, {0x25C4, 0x25C2},  // ◄ -> ◀ ◂
    {0x25B2, 0x25B4}, {0x25BC, 0x25BE},  // ▲ -> ▴, ▼ -> ▾
    {0x25A0, 0x25AE},                    // ■ -> ▮
    {0x263A, 0x263B},                    // ☺ -> ☻
    {0x2022, 0x00B7},                    // • -> ·
};

// Block elements and shades drawn by rule: whether (x, y) of a width x height
// cell is ink, or nothing when `code_point` is not one of them.
std::optional<bool> drawn_ink(char32_t code_point, int x, int y, int width, int height) {
  switch (code_point) {
    case 0x2588: return true;                         // █
    case 0x2580: return y < height / 2;               // ▀
    case 0x2584: return y >= height / 2;              // ▄
    case 0x258C: return x < width / 2;                // ▌
    case 0x2590: return x >= width / 2;               // ▐
    // Each shade is anchored at the cell's top-left pixel, which is ink in all three patterns.
    case 0x2591: return x % 2 == 0 && y % 2 == 0;     // ░ one in four
    case 0x2592: return (x + y) % 2 == 0;             // ▒ checkerboard
    case 0x2593: return !(x % 2 == 1 && y % 2 == 1);  // ▓ three in four
    // In an 8 x 8 cell this inks columns and rows 2 to 5.
    case 0x25A0:
      return x >= width / 4 && x < width - width / 4 && y >= height / 4  // ■ middle half
             && y < height - height / 4;
    default: return std::nullopt;
  }
}

void copy_font_glyph(const PsfFont& font, int glyph, std::uint8_t* out) {
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < font.width; ++x) out[y * font.width + x] = font.ink(glyph, x, y) ? 1 : 0;
  }
}

}  // namespace

CellGlyphs build_cell_glyphs(const PsfFont& font) {
  CellGlyphs glyphs;
  glyphs.width = font.width;
  glyphs.height = font.height;
  const std::size_t glyph_size = static_cast<std::size_t>(font.width) * font.height;
  glyphs.ink.assign(256 * glyph_size, 0);
  for (int byte = 0; byte < 256; ++byte) {
    // Byte b's bitmap starts b x width x height bytes in, the layout CellGlyphs::glyph() reads.
    std::uint8_t* out = glyphs.ink.data() + byte * glyph_size;
    const char32_t wanted = console_glyph(static_cast<std::uint8_t>(byte));
    if (const int glyph = font.glyph_for(wanted); glyph >= 0) {
      copy_font_glyph(font, glyph, out);
      glyphs.source[byte] = GlyphSource::font;
      continue;
    }
    int alternate_glyph = -1;
    // Entries are tried in table order and the first whose replacement the font has wins, so ►
    // falls to ▸ only when ▶ is missing too.
    for (const Alternate& alternate : alternates) {
      if (alternate.wanted == wanted && (alternate_glyph = font.glyph_for(alternate.instead)) >= 0) break;
    }
    if (alternate_glyph >= 0) {
      copy_font_glyph(font, alternate_glyph, out);
      glyphs.source[byte] = GlyphSource::alternate;
      continue;
    }
    // This tests whether drawn_ink has a rule for the character at all, not whether (0, 0) is ink:
    // ▄ is background there yet still drawn.
    if (drawn_ink(wanted, 0, 0, font.width, font.height)) {
      for (int y = 0; y < font.height; ++y) {
        for (int x = 0; x < font.width; ++x)
          out[y * font.width + x] = *drawn_ink(wanted, x, y, font.width, font.height);
      }
      glyphs.source[byte] = GlyphSource::drawn;
      continue;
    }
    if (const int glyph = font.glyph_for(static_cast<char32_t>(ascii_stand_in(static_cast<std::uint8_t>(byte))));
        glyph >= 0) {
      copy_font_glyph(font, glyph, out);
      glyphs.source[byte] = GlyphSource::stand_in;
      continue;
    }
    // Last resort: a one-pixel outline of the cell, so no byte is left blank.
    for (int y = 0; y < font.height; ++y) {
      for (int x = 0; x < font.width; ++x) {
        out[y * font.width + x] = x == 0 || y == 0 || x == font.width - 1 || y == font.height - 1;
      }
    }
    glyphs.source[byte] = GlyphSource::box;
  }
  return glyphs;
}

}  // namespace vexmorine
