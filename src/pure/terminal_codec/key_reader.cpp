#include "terminal_codec/key_reader.h"

namespace vexmorine {
namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr ScannedKey undecided{-1, 0};
constexpr int replacement_character = 0xFFFD;

int utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// One key that does not start with ESC.
ScannedKey scan_plain(const std::uint8_t* bytes, std::size_t count, bool more_may_follow) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {lead, 1};
  const int length = utf8_length(lead);
  if (length == 1) return {replacement_character, 1};
  if (static_cast<int>(count) < length && more_may_follow) {
    // Only continuation bytes so far: the character is still arriving.
    bool continuing = true;
    for (std::size_t i = 1; i < count; ++i) continuing &= (bytes[i] & 0xC0) == 0x80;
    if (continuing) return undecided;
  }
  int code = lead & (0x7F >> length);
  int taken = 1;
  while (taken < length && static_cast<std::size_t>(taken) < count && (bytes[taken] & 0xC0) == 0x80) {
    code = code << 6 | (bytes[taken] & 0x3F);
    ++taken;
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are malformed
  // too: every key is a Unicode character.
  const int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      taken == length && code >= smallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
  return {valid ? code : replacement_character, taken};
}

// A control sequence whose introducer ends just before `start`: parameter
// bytes, intermediate bytes, one final byte. A byte that belongs to none of
// these ends a malformed sequence before it.
ScannedKey scan_control_sequence(const std::uint8_t* bytes, std::size_t count, std::size_t start,
                                 bool more_may_follow) {
  std::size_t i = start;
  while (i < count && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  while (i < count && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i == count) {
    return more_may_follow ? undecided : ScannedKey{sequence_key, static_cast<int>(count)};
  }
  if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return {sequence_key, static_cast<int>(i + 1)};
  return {sequence_key, static_cast<int>(i)};
}

// A string sequence (OSC, DCS, APC, PM, SOS) from `start` to BEL or ESC \.
ScannedKey scan_string_sequence(const std::uint8_t* bytes, std::size_t count, std::size_t start, bool more_may_follow) {
  for (std::size_t i = start; i < count; ++i) {
    if (bytes[i] == 0x07) return {sequence_key, static_cast<int>(i + 1)};
    if (bytes[i] == escape && i + 1 < count && bytes[i + 1] == '\\') {
      return {sequence_key, static_cast<int>(i + 2)};
    }
  }
  return more_may_follow ? undecided : ScannedKey{sequence_key, static_cast<int>(count)};
}

// An arrow is exactly ESC [ or ESC O, then A (up), B (down), C (right) or D (left).
ScannedKey arrow_or_sequence(const std::uint8_t* bytes, ScannedKey sequence) {
  if (sequence.length != 3 || bytes[2] < 'A' || bytes[2] > 'D') return sequence;
  constexpr int arrows[] = {arrow_up_key, arrow_down_key, arrow_right_key, arrow_left_key};
  return {arrows[bytes[2] - 'A'], 3};
}

// The sequence that starts with ESC at bytes[0], its second byte present.
ScannedKey scan_after_escape(const std::uint8_t* bytes, std::size_t count, bool more_may_follow) {
  const std::uint8_t second = bytes[1];
  switch (second) {
    case '[':
      // The Linux console sends F1..F5 as ESC [ [ A..E.
      if (count >= 3 && bytes[2] == '[') {
        if (count == 3) return more_may_follow ? undecided : ScannedKey{sequence_key, 3};
        return {sequence_key, 4};
      }
      return arrow_or_sequence(bytes, scan_control_sequence(bytes, count, 2, more_may_follow));
    case 'O':
      if (count == 2) return more_may_follow ? undecided : ScannedKey{sequence_key, 2};
      // Old terminals put modifiers between O and the final byte.
      return arrow_or_sequence(bytes, scan_control_sequence(bytes, count, 2, more_may_follow));
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X': return scan_string_sequence(bytes, count, 2, more_may_follow);
    default: break;
  }
  // Alt with a plain key: ESC and that key.
  const ScannedKey key = scan_plain(bytes + 1, count - 1, more_may_follow);
  if (key.length == 0) return undecided;
  return {sequence_key, 1 + key.length};
}

}  // namespace

ScannedKey scan_key(const std::uint8_t* bytes, std::size_t count, bool more_may_follow) {
  if (count == 0) return {-1, 0};
  if (bytes[0] != escape) return scan_plain(bytes, count, more_may_follow);
  if (count == 1) return more_may_follow ? undecided : ScannedKey{escape_key, 1};
  if (bytes[1] == escape) {
    // Alt with an arrow or a function key sends ESC before the sequence;
    // otherwise the first ESC is Esc pressed on its own.
    if (count == 2) return more_may_follow ? undecided : ScannedKey{escape_key, 1};
    if (bytes[2] == '[' || bytes[2] == 'O') {
      const ScannedKey sequence = scan_after_escape(bytes + 1, count - 1, more_may_follow);
      if (sequence.length == 0) return undecided;
      return {sequence_key, 1 + sequence.length};
    }
    return {escape_key, 1};
  }
  return scan_after_escape(bytes, count, more_may_follow);
}

}  // namespace vexmorine
