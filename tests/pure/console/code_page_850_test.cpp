/*
 * Checks the console's code page 850 tables in three ways: the byte-to-Unicode mapping against the
 * C library's own IBM850 converter, the glyph a console shows for each byte, and the printable
 * ASCII replacement for each byte. The reference converter works one byte at a time, and the
 * comparison test skips when the C library cannot convert 'A'. The glyph tests pin the control
 * bytes to their console pictures and require every glyph to fill exactly one visible cell.
 */
#include "console/code_page_850.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

namespace vexmorine {
namespace {

// The C library's own code page 850 converter, as an independent reference.
char32_t reference_code_page_850(std::uint8_t byte) {
  // A fresh converter is opened and closed for each byte. Asking for UTF-32LE output means the
  // code point arrives least significant byte first in out.
  iconv_t converter = iconv_open("UTF-32LE", "IBM850");
  // If iconv_open fails, 0 comes back, so the 'A' probe below sees a mismatch and the comparison
  // test is skipped.
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in = static_cast<char>(byte);
  char out[4] = {};
  char* in_pointer = &in;
  char* out_pointer = out;
  std::size_t in_left = 1, out_left = sizeof out;
  // The return value is not checked. If nothing is converted, out stays zero-filled and the
  // function returns 0.
  iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  iconv_close(converter);
  // Only the low three bytes are assembled, because every Unicode code point fits in 21 bits. For
  // example, U+00E9 arrives as E9 00 00 00 and comes back as 0xE9.
  return static_cast<char32_t>(static_cast<std::uint8_t>(out[0]) | static_cast<std::uint8_t>(out[1]) << 8 |
                               static_cast<std::uint8_t>(out[2]) << 16);
}

TEST(CodePage850, MatchesTheSystemConverterForAllBytes) {
  // The probe fails both when the converter cannot be opened and when it converts wrongly.
  if (reference_code_page_850('A') != U'A') GTEST_SKIP() << "no IBM850 converter in this C library";
  for (int byte = 0; byte < 256; ++byte) {
    // All 256 bytes are compared, control bytes included. So code_page_850_unicode gives the
    // converter's plain mapping, while console_glyph below gives the pictures.
    EXPECT_EQ(static_cast<char32_t>(code_page_850_unicode(static_cast<std::uint8_t>(byte))),
              reference_code_page_850(static_cast<std::uint8_t>(byte)))
        << "byte " << byte;
  }
}

TEST(CodePage850, ControlBytesShowAsTheConsoleGlyphs) {
  // The array is indexed by byte value. Byte 0 is shown as a space.
  const char16_t expected[32] = {u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙',
                                 u'♂', u'♀', u'♪', u'♫', u'☼', u'►', u'◄', u'↕', u'‼', u'¶', u'§',
                                 u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼'};
  for (int byte = 0; byte < 32; ++byte) {
    EXPECT_EQ(console_glyph(static_cast<std::uint8_t>(byte)), expected[byte]) << "byte " << byte;
  }
  // DEL, byte 127, is the one control byte outside 0..31 that also has a picture.
  EXPECT_EQ(console_glyph(127), u'⌂');
}

TEST(CodePage850, GlyphsOfThePictureRamps) {
  // Bytes the quantizer writes, with what a console shows for them.
  const struct {
    std::uint8_t byte;
    char16_t glyph;
  } cases[] = {{0x20, u' '}, {0xF9, u'¨'}, {0xFA, u'·'}, {0xFB, u'¹'}, {0xFD, u'²'}, {0xFE, u'■'},
               {0xB0, u'░'}, {0xB1, u'▒'}, {0xB2, u'▓'}, {0xDC, u'▄'}, {0x82, u'é'}, {0xCE, u'╬'},
               {0x10, u'►'}, {0x1F, u'▼'}, {0x01, u'☺'}, {0x1A, u'→'}, {0x93, u'ô'}, {0xDB, u'█'}};
  // int{c.byte} makes a failure print the byte as a number rather than as a character.
  for (const auto& c : cases) EXPECT_EQ(console_glyph(c.byte), c.glyph) << "byte " << int{c.byte};
}

// A glyph must take one cell. That rules out C0 controls below space, DEL and the C1 range
// 0x7F..0x9F, the soft hyphen, and the combining marks U+0300..U+036F.
TEST(CodePage850, EveryGlyphIsOneVisibleCell) {
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t glyph = console_glyph(static_cast<std::uint8_t>(byte));
    EXPECT_GE(glyph, u' ') << "byte " << byte;
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "byte " << byte;
    EXPECT_NE(glyph, 0xAD) << "soft hyphen, zero width on many terminals";
    EXPECT_FALSE(glyph >= 0x300 && glyph < 0x370) << "combining mark, byte " << byte;
  }
}

TEST(CodePage850, AsciiStandInsArePrintable) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = ascii_stand_in(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      // Printable ASCII bytes stand in for themselves. The char and int compare equal because
      // these values are below 0x80.
      EXPECT_EQ(c, byte);
    }
  }
  const struct {
    std::uint8_t byte;
    char stand_in;
  } cases[] = {{0x00, ' '}, {0x82, 'e'}, {0x80, 'C'}, {0xB0, '.'}, {0xB1, ':'}, {0xB2, '#'},
               {0xDB, '@'}, {0xC4, '-'}, {0xB3, '|'}, {0xC5, '+'}, {0xCD, '='}, {0x10, '>'},
               {0x11, '<'}, {0x1E, '^'}, {0x1F, 'v'}, {0xFA, '.'}, {0xFF, ' '}, {0xE1, 's'}};
  for (const auto& c : cases) EXPECT_EQ(ascii_stand_in(c.byte), c.stand_in) << "byte " << int{c.byte};
}

}  // namespace
}  // namespace vexmorine
