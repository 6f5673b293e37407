#pragma once
// A console bitmap font in the PC Screen Font format, read from its bytes.
//
// Both versions are accepted:
//   - version 1: magic 36 04, a mode byte (bit 0: 512 glyphs instead of 256,
//     bit 1 or 2: a Unicode table follows) and the glyph height; glyphs are
//     8 pixels wide, one byte a row. The Unicode table gives, glyph by glyph,
//     16-bit little-endian code points ended by FFFF; FFFE starts sequences.
//   - version 2: magic 72 B5 4A 86, then version, header size, flags (bit 0:
//     a Unicode table follows), glyph count, bytes per glyph, height and
//     width, all 32-bit little-endian; rows are (width + 7) / 8 bytes, most
//     significant bit leftmost. The table is UTF-8, each glyph's entry ended
//     by FF; FE starts sequences.
// Sequences (a glyph for several code points in a row, such as a letter and
// a combining accent) are skipped: a cell holds one character. When two
// glyphs claim the same code point, the first wins.
//
// A font without a Unicode table is refused: which glyph shows which
// character would be a guess. Pure: bytes in, font out; no file access.
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexmorine {

struct PsfFont {
  int width = 0;   // pixels, 1..32
  int height = 0;  // pixels, 1..64
  int glyph_count = 0;
  int bytes_per_row = 0;
  // glyph_count x height rows of bytes_per_row bytes, most significant bit of
  // the first byte leftmost.
  std::vector<std::uint8_t> bitmaps;
  std::unordered_map<char32_t, int> glyph_of_code_point;

  // Whether pixel (x, y) of `glyph` is ink.
  bool ink(int glyph, int x, int y) const {
    const std::uint8_t row_byte = bitmaps[(static_cast<std::size_t>(glyph) * height + y) * bytes_per_row + x / 8];
    return ((row_byte >> (7 - x % 8)) & 1) != 0;
  }
  // The glyph that shows `code_point`, or -1.
  int glyph_for(char32_t code_point) const {
    const auto found = glyph_of_code_point.find(code_point);
    return found == glyph_of_code_point.end() ? -1 : found->second;
  }
};

// Parses a whole (already decompressed) PSF file. On failure returns false
// and says why in `error`: not a PSF file, truncated, no Unicode table,
// sizes out of range.
bool parse_psf_font(std::span<const std::uint8_t> bytes, PsfFont& font, std::string& error);

}  // namespace vexmorine
