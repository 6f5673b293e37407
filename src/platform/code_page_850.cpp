#include "platform/code_page_850.h"

#include <array>
#include <string>

namespace vexmorine {
namespace {

// Bytes 128..255 of code page 850.
constexpr std::array<char16_t, 128> upper_half = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The console glyphs of bytes 0..31; byte 0 is a blank.
constexpr std::array<char16_t, 32> control_glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // blank ☺ ☻ ♥ ♦ ♣ ♠ •
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ↑ ↓ → ← ∟ ↔ ▲ ▼
};

constexpr char16_t house_glyph = 0x2302;  // ⌂, byte 127

// Stand-ins for the glyphs of bytes 0..31 and 128..255, in the order above.
constexpr std::string_view control_stand_ins = " oO****.ooOmfdd*><|!PS-|^v><L-^v";
constexpr std::string_view upper_stand_ins =
    "CueaaaaceeeiiiAA"    // 80
    "EaAooouuyOUoLOxf"    // 90
    "aiounNao?R-24!<>"    // A0
    ".:#|+AAAc+|++cY+"    // B0
    "++++-+aA+++++=+*"    // C0
    "dDEEEiIII++@_|I\""   // D0
    "OsOOoOupPUUUyY-'"    // E0
    "-+_3PS/,o\".132# ";  // F0
static_assert(control_stand_ins.size() == 32 && upper_stand_ins.size() == 128);

}  // namespace

char16_t code_page_850_unicode(std::uint8_t byte) { return byte < 128 ? char16_t{byte} : upper_half[byte - 128]; }

char16_t console_glyph(std::uint8_t byte) {
  if (byte < 32) return control_glyphs[byte];
  if (byte == 127) return house_glyph;
  if (byte == 0xF0) return u'-';
  if (byte == 0xFF) return u' ';
  return code_page_850_unicode(byte);
}

char ascii_stand_in(std::uint8_t byte) {
  if (byte < 32) return control_stand_ins[byte];
  if (byte == 127) return '^';
  if (byte < 128) return static_cast<char>(byte);
  return upper_stand_ins[byte - 128];
}

namespace {

bool contains_utf8_name(std::string_view value) {
  // Codeset names are matched loosely, as the C library does: "UTF-8",
  // "utf8", "UTF8" all name the same set.
  std::string folded;
  for (char c : value) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded.find("utf8") != std::string::npos;
}

}  // namespace

bool locale_is_utf8(std::string_view lc_all, std::string_view lc_ctype, std::string_view lang) {
  for (std::string_view value : {lc_all, lc_ctype, lang}) {
    if (!value.empty()) return contains_utf8_name(value);
  }
  return false;
}

}  // namespace vexmorine
