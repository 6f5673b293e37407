/*
 * Checks scan_key, which reads the first key from a byte buffer and returns its code and the
 * number of bytes it takes. more_may_follow says whether the rest of a cut-off sequence could
 * still arrive. With it set, an incomplete input gives key -1 and length 0, meaning wait.
 * Characters give their code point and malformed UTF-8 gives U+FFFD. The arrows in CSI or SS3 form
 * and a lone Esc get their own codes. Other escape sequences, Alt prefixes and OSC or DCS strings
 * are taken whole as sequence_key.
 */
#include "terminal_codec/key_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace vexmorine {
namespace {

// The name doubles as the gtest parameter name, so it must be unique and made of letters, digits
// and underscores.
struct KeyCase {
  const char* name;
  std::string bytes;
  bool more_may_follow;
  int key;
  int length;
};

class KeyReaderTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyReaderTest, FirstKey) {
  const KeyCase& c = GetParam();
  // std::string holds char, while scan_key reads unsigned bytes.
  const ScannedKey key =
      scan_key(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), c.more_may_follow);
  EXPECT_EQ(key.key, c.key);
  EXPECT_EQ(key.length, c.length);
}

// The key expected together with length 0 when scan_key needs more bytes; empty input gives the
// same.
constexpr int undecided = -1;
constexpr int sequence = sequence_key;

// Several inputs appear twice, once with more bytes possible and once without. "\xE2\x82" waits,
// or becomes U+FFFD over 2 bytes. "\x1b[" waits, or becomes a 2-byte sequence. Esc Esc yields
// escape_key for the first byte only. Overlong forms, surrogates and values past U+10FFFF give
// U+FFFD over their whole length. A lone continuation byte takes 1 byte. A control byte inside a
// CSI ends the sequence without being consumed: "\x1b[1\x03" takes 3.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyReaderTest,
    ::testing::Values(
        KeyCase{"nothing", "", true, -1, 0}, KeyCase{"letter", "a", true, 'a', 1},
        KeyCase{"letter_then_more", "ab", true, 'a', 1}, KeyCase{"enter", "\r", true, '\r', 1},
        KeyCase{"space", " ", true, ' ', 1}, KeyCase{"ctrl_c_byte", "\x03", true, 3, 1},
        KeyCase{"utf8_e_acute", "\xC3\xA9", true, 0xE9, 2}, KeyCase{"utf8_euro", "\xE2\x82\xAC", true, 0x20AC, 3},
        KeyCase{"utf8_still_arriving", "\xE2\x82", true, undecided, 0},
        KeyCase{"utf8_cut_short", "\xE2\x82", false, 0xFFFD, 2}, KeyCase{"stray_continuation", "\x80", true, 0xFFFD, 1},
        // Found by the fuzzer: continuation bytes that leave Unicode.
        KeyCase{"utf8_past_unicode", "\xF4\xB4\xB4\xB4", true, 0xFFFD, 4},
        KeyCase{"utf8_overlong", "\xE0\x80\xAF", true, 0xFFFD, 3},
        KeyCase{"utf8_surrogate", "\xED\xA0\x80", true, 0xFFFD, 3},
        KeyCase{"utf8_last_character", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
        KeyCase{"escape_alone_waiting", "\x1b", true, undecided, 0},
        KeyCase{"escape_alone", "\x1b", false, escape_key, 1}, KeyCase{"arrow_up", "\x1b[A", true, arrow_up_key, 3},
        KeyCase{"arrow_down", "\x1b[B", false, arrow_down_key, 3},
        KeyCase{"arrow_right", "\x1b[C", true, arrow_right_key, 3},
        KeyCase{"arrow_left", "\x1b[D", true, arrow_left_key, 3},
        KeyCase{"arrow_up_then_escape", "\x1b[A\x1b", true, arrow_up_key, 3},
        KeyCase{"arrow_application_mode", "\x1bOA", true, arrow_up_key, 3},
        KeyCase{"arrow_left_application_mode", "\x1bOD", true, arrow_left_key, 3},
        KeyCase{"csi_e_is_no_arrow", "\x1b[E", true, sequence, 3},
        KeyCase{"arrow_cut_waiting", "\x1b[", true, undecided, 0}, KeyCase{"alt_bracket", "\x1b[", false, sequence, 2},
        KeyCase{"shift_arrow", "\x1b[1;2C", true, sequence, 6}, KeyCase{"page_up", "\x1b[5~", true, sequence, 4},
        KeyCase{"f5", "\x1b[15~", true, sequence, 5}, KeyCase{"f12_ctrl", "\x1b[24;5~", true, sequence, 7},
        KeyCase{"f1_ss3", "\x1bOP", true, sequence, 3},
        KeyCase{"f1_with_modifier_old_style", "\x1bO2P", true, sequence, 4},
        KeyCase{"f1_linux_console", "\x1b[[A", true, sequence, 4},
        KeyCase{"f1_linux_console_waiting", "\x1b[[", true, undecided, 0},
        KeyCase{"ss3_waiting", "\x1bO", true, undecided, 0}, KeyCase{"alt_o", "\x1bO", false, sequence, 2},
        KeyCase{"focus_in", "\x1b[I", true, sequence, 3}, KeyCase{"sgr_mouse", "\x1b[<0;12;7M", true, sequence, 10},
        KeyCase{"bracketed_paste_start", "\x1b[200~hello", true, sequence, 6},
        KeyCase{"csi_cut_waiting", "\x1b[1;5", true, undecided, 0},
        KeyCase{"csi_cut_final", "\x1b[1;5", false, sequence, 5},
        KeyCase{"csi_broken_by_control", "\x1b[1\x03", true, sequence, 3}, KeyCase{"alt_x", "\x1bx", true, sequence, 2},
        KeyCase{"alt_enter", "\x1b\r", true, sequence, 2}, KeyCase{"alt_e_acute", "\x1b\xC3\xA9", true, sequence, 3},
        KeyCase{"alt_e_acute_arriving", "\x1b\xC3", true, undecided, 0},
        KeyCase{"alt_arrow", "\x1b\x1b[A", true, sequence, 4},
        KeyCase{"alt_arrow_waiting", "\x1b\x1b[", true, undecided, 0},
        KeyCase{"alt_f1", "\x1b\x1bOP", true, sequence, 4},
        KeyCase{"escape_twice_waiting", "\x1b\x1b", true, undecided, 0},
        KeyCase{"escape_twice", "\x1b\x1b", false, escape_key, 1},
        KeyCase{"escape_then_alt_x", "\x1b\x1bx", true, escape_key, 1},
        KeyCase{"title_report", "\x1b]l title\x1b\\", true, sequence, 11},
        KeyCase{"osc_with_bell", "\x1b]11;rgb:0/0/0\x07", true, sequence, 15},
        KeyCase{"osc_waiting", "\x1b]11;rgb", true, undecided, 0},
        KeyCase{"dcs_report", "\x1bP1$r0m\x1b\\", true, sequence, 9}),
    [](const ::testing::TestParamInfo<KeyCase>& case_info) { return std::string(case_info.param.name); });

// Scanning with more_may_follow false and advancing by each length splits the burst key by key;
// the trailing Esc, with nothing after it, comes out as escape_key.
TEST(KeyReader, KeysComeOneByOneFromABurst) {
  // Esc is the only Esc in a burst of arrows, letters and a function key.
  const std::string burst = "\x1b[Aq\x1b[1;5D\x1bOQ\xC3\xA9\x1b[D\x1b";
  std::size_t offset = 0;
  std::vector<int> keys;
  while (offset < burst.size()) {
    const ScannedKey key =
        scan_key(reinterpret_cast<const std::uint8_t*>(burst.data()) + offset, burst.size() - offset, false);
    // A zero length would never advance offset, so the assertion ends the test rather than
    // looping.
    ASSERT_GT(key.length, 0);
    keys.push_back(key.key);
    offset += static_cast<std::size_t>(key.length);
  }
  EXPECT_EQ(keys, (std::vector<int>{arrow_up_key, 'q', sequence_key, sequence_key, 0xE9, arrow_left_key, escape_key}));
}

}  // namespace
}  // namespace vexmorine
