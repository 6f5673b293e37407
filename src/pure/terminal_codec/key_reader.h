#pragma once
// Splits what the keyboard sent into keys.
//
// In raw mode a terminal sends a plain key as one byte (or the UTF-8 bytes of
// one character), Esc as the single byte 27, and arrows, function keys, Alt
// combinations and terminal reports as escape sequences that also start with
// 27. The show must end on Esc alone and on nothing else, so every sequence is
// recognised and consumed whole:
//   ESC [ params intermediates final    CSI: arrows, Home/End, F5..F12, modifiers,
//                                       focus and mouse reports (also ESC [ [ A)
//   ESC O x                             SS3: F1..F4, keypad arrows
//   ESC ] P _ ^ X ... BEL or ESC \      string reports
//   ESC ESC [ ... / ESC ESC O x         Alt with an arrow or function key
//   ESC x                               Alt with any other key
// A lone ESC at the end of the bytes may be the start of a sequence whose rest
// is still on its way: with `more_may_follow` the scan then decides nothing,
// and the caller waits briefly and scans again without it.
//
// Pure function; no terminal access.
#include <cstddef>
#include <cstdint>

namespace vexmorine {

inline constexpr int escape_key = 27;
// The key of any escape sequence and Alt combination: not Esc, and beyond any
// Unicode character so that it matches no plain key.
inline constexpr int sequence_key = 0x110000;
// The four arrows without modifiers, in normal (ESC [ A..D) or application
// (ESC O A..D) cursor mode; with a modifier or Alt they are sequence_key.
inline constexpr int arrow_up_key = 0x110001;
inline constexpr int arrow_down_key = 0x110002;
inline constexpr int arrow_right_key = 0x110003;
inline constexpr int arrow_left_key = 0x110004;

struct ScannedKey {
  int key;     // escape_key, sequence_key, an arrow, a byte, a Unicode code point; -1 for none
  int length;  // bytes the key takes from the front; 0 when nothing was decided
};

// The first key at the front of bytes[0..count). A plain byte is its own key;
// a UTF-8 character is its code point (0xFFFD for a malformed one).
ScannedKey scan_key(const std::uint8_t* bytes, std::size_t count, bool more_may_follow);

}  // namespace vexmorine
