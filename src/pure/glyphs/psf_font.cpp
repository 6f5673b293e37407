/*
 * Parses PC Screen Font files of version 1 or 2 into a PsfFont: the header sets glyph size and
 * count, the bitmaps are copied as they lie, and the Unicode table after them maps code points to
 * glyph indices. Any inconsistency stops the parse with a message in `error` and a false return.
 */
#include "glyphs/psf_font.h"

namespace vexmorine {
namespace {

std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// try_emplace leaves an existing entry alone, so when several glyphs list one code point the
// earliest keeps it.
void claim(PsfFont& font, char32_t code_point, int glyph) { font.glyph_of_code_point.try_emplace(code_point, glyph); }

// Version 1 table: per glyph, 16-bit code points up to FFFF; after FFFE the
// rest of the entry is sequences.
bool read_table_v1(std::span<const std::uint8_t> table, PsfFont& font, std::string& error) {
  std::size_t at = 0;
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      if (at + 2 > table.size()) {
        error = "the Unicode table is cut short";
        return false;
      }
      // Entries are little-endian: bytes 0x88 0x25 give U+2588.
      const char32_t value = static_cast<char32_t>(table[at] | table[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        // Values after this marker are skipped up to the entry's 0xFFFF; only code points listed
        // before it are claimed.
        in_sequences = true;
      } else if (!in_sequences) {
        claim(font, value, glyph);
      }
    }
  }
  return true;
}

// Decodes one UTF-8 character at `at`; false on a malformed one.
bool decode_utf8(std::span<const std::uint8_t> text, std::size_t& at, char32_t& code_point) {
  // The caller keeps `at` inside `text`; continuation bytes are checked against its end. Example:
  // E2 96 88 builds 0x2, then 0x96, then 0x2588.
  const std::uint8_t lead = text[at];
  int continuation = 0;
  if (lead < 0x80) {
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    code_point = lead & 0x1Fu;
    continuation = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    code_point = lead & 0x0Fu;
    continuation = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    code_point = lead & 0x07u;
    continuation = 3;
  } else {
    return false;
  }
  ++at;
  for (int i = 0; i < continuation; ++i, ++at) {
    if (at >= text.size() || (text[at] & 0xC0) != 0x80) return false;
    code_point = code_point << 6 | (text[at] & 0x3Fu);
  }
  return true;
}

// Version 2 table: per glyph, UTF-8 characters up to FF; after FE the rest
// of the entry is sequences.
bool read_table_v2(std::span<const std::uint8_t> table, PsfFont& font, std::string& error) {
  std::size_t at = 0;
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      if (at >= table.size()) {
        error = "the Unicode table is cut short";
        return false;
      }
      // 0xFF and 0xFE cannot begin a UTF-8 character, so they are tested as markers before
      // decoding.
      if (table[at] == 0xFF) {
        ++at;
        break;
      }
      if (table[at] == 0xFE) {
        ++at;
        in_sequences = true;
        continue;
      }
      char32_t code_point = 0;
      if (!decode_utf8(table, at, code_point)) {
        error = "the Unicode table holds malformed UTF-8";
        return false;
      }
      if (!in_sequences) claim(font, code_point, glyph);
    }
  }
  return true;
}

bool read_bitmaps(std::span<const std::uint8_t> bytes, std::size_t offset, PsfFont& font, std::string& error) {
  // For example 256 glyphs of 16 rows at one byte a row make 4096 bytes.
  const std::size_t size = static_cast<std::size_t>(font.glyph_count) * font.height * font.bytes_per_row;
  // Comparing with the bytes left after `offset` avoids forming offset + size, which could wrap.
  if (offset > bytes.size() || bytes.size() - offset < size) {
    error = "the glyphs are cut short";
    return false;
  }
  font.bitmaps.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
  return true;
}

}  // namespace

bool parse_psf_font(std::span<const std::uint8_t> bytes, PsfFont& font, std::string& error) {
  // Reset first, so a failed parse leaves no fields of an earlier font behind.
  font = PsfFont{};
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    const std::uint8_t mode = bytes[2];
    font.width = 8;
    font.height = bytes[3];
    font.bytes_per_row = 1;
    // Mode bit 0 doubles the glyph count to 512; either of bits 1 and 2 counts as having a Unicode
    // table.
    font.glyph_count = (mode & 0x01) != 0 ? 512 : 256;
    if (font.height < 1 || font.height > 64) {
      error = "glyph height " + std::to_string(font.height) + " is not 1 to 64";
      return false;
    }
    if ((mode & 0x06) == 0) {
      error = "the font has no Unicode table";
      return false;
    }
    if (!read_bitmaps(bytes, 4, font, error)) return false;
    // Version 1's header is a fixed 4 bytes, so the table starts at 4 plus the bitmaps' size.
    return read_table_v1(bytes.subspan(4 + font.bitmaps.size()), font, error);
  }
  if (bytes.size() >= 32 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86) {
    const std::uint32_t header_size = read_le32(bytes, 8);
    const std::uint32_t flags = read_le32(bytes, 12);
    const std::uint32_t count = read_le32(bytes, 16);
    const std::uint32_t glyph_bytes = read_le32(bytes, 20);
    const std::uint32_t height = read_le32(bytes, 24);
    const std::uint32_t width = read_le32(bytes, 28);
    if (width < 1 || width > 32 || height < 1 || height > 64) {
      error = "glyph size " + std::to_string(width) + "x" + std::to_string(height) + " is not within 32x64";
      return false;
    }
    if (count < 1 || count > 65536 || header_size < 32) {
      error = "the header is damaged";
      return false;
    }
    font.width = static_cast<int>(width);
    font.height = static_cast<int>(height);
    // Rows are padded to whole bytes: a width of 9 needs 2 bytes a row.
    font.bytes_per_row = (font.width + 7) / 8;
    font.glyph_count = static_cast<int>(count);
    // The header's glyph size must agree with the derived one, e.g. 16 bytes for 8 x 16, since
    // bitmaps are indexed from width and height.
    if (glyph_bytes != static_cast<std::uint32_t>(font.height * font.bytes_per_row)) {
      error = "the glyph size does not match its width and height";
      return false;
    }
    if ((flags & 1) == 0) {
      error = "the font has no Unicode table";
      return false;
    }
    if (!read_bitmaps(bytes, header_size, font, error)) return false;
    // Version 2 headers state their own size, which may exceed 32 bytes, so the bitmaps and table
    // are located from header_size.
    return read_table_v2(bytes.subspan(header_size + font.bitmaps.size()), font, error);
  }
  error = "not a PC Screen Font (version 1 or 2)";
  return false;
}

}  // namespace vexmorine
