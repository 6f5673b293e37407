#pragma once
// Small hand-made PSF fonts, built byte by byte.
#include <cstdint>
#include <string>
#include <vector>

namespace vexmorine::testing {

struct FixtureGlyph {
  std::vector<std::string> rows;        // '#' ink, '.' background; height rows of width characters
  std::vector<char32_t> code_points;    // its entry in the Unicode table
  std::vector<char32_t> sequence = {};  // one sequence after the code points, when not empty
};

inline void append_utf8(std::vector<std::uint8_t>& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

inline void append_bitmap(std::vector<std::uint8_t>& out, const FixtureGlyph& glyph, int width, int height) {
  const int bytes_per_row = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes_per_row), 0);
    for (int x = 0; x < width; ++x) {
      if (y < static_cast<int>(glyph.rows.size()) && glyph.rows[y][x] == '#')
        row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | 0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

// Version 1: 8 pixels wide, 256 glyphs (the ones not given are blank with no
// code points), mode 02 (Unicode table).
inline std::vector<std::uint8_t> psf1_font(int height, const std::vector<FixtureGlyph>& glyphs) {
  std::vector<std::uint8_t> out = {0x36, 0x04, 0x02, static_cast<std::uint8_t>(height)};
  for (int i = 0; i < 256; ++i)
    append_bitmap(out, i < static_cast<int>(glyphs.size()) ? glyphs[i] : FixtureGlyph{}, 8, height);
  auto add16 = [&](unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  for (int i = 0; i < 256; ++i) {
    if (i < static_cast<int>(glyphs.size())) {
      for (char32_t c : glyphs[i].code_points) add16(c);
      if (!glyphs[i].sequence.empty()) {
        add16(0xFFFE);
        for (char32_t c : glyphs[i].sequence) add16(c);
      }
    }
    add16(0xFFFF);
  }
  return out;
}

// Version 2: any width, as many glyphs as given, UTF-8 Unicode table.
inline std::vector<std::uint8_t> psf2_font(int width, int height, const std::vector<FixtureGlyph>& glyphs) {
  const int bytes_per_glyph = (width + 7) / 8 * height;
  std::vector<std::uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
  auto add32 = [&](std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  add32(0);   // version
  add32(32);  // header size
  add32(1);   // flags: Unicode table
  add32(static_cast<std::uint32_t>(glyphs.size()));
  add32(static_cast<std::uint32_t>(bytes_per_glyph));
  add32(static_cast<std::uint32_t>(height));
  add32(static_cast<std::uint32_t>(width));
  for (const FixtureGlyph& glyph : glyphs) append_bitmap(out, glyph, width, height);
  for (const FixtureGlyph& glyph : glyphs) {
    for (char32_t c : glyph.code_points) append_utf8(out, c);
    if (!glyph.sequence.empty()) {
      out.push_back(0xFE);
      for (char32_t c : glyph.sequence) append_utf8(out, c);
    }
    out.push_back(0xFF);
  }
  return out;
}

}  // namespace vexmorine::testing
