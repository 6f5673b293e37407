#pragma once
// Decimal numbers typed by people: on the command line, in a frame script,
// in a track's level tag. One reader for all of them, so that a number reads
// the same wherever it is typed, on every build (the native program and the
// web page alike) and under every locale.
//
// Contract of parse_decimal(text):
//   - the whole of `text` is one number: an optional sign ('+' or '-'), then
//     digits with an optional decimal point, at least one digit ("5", "5.",
//     ".5", "-0.25"), then an optional exponent: 'e' or 'E', an optional
//     sign, digits ("1e-3", "2E+5");
//   - nothing else: no white space, no hexadecimal ("0x10"), no "inf" or
//     "nan", no decimal comma; an empty text is no number;
//   - the value is the double nearest to the decimal, ties to even (correctly
//     rounded, as std::from_chars reads it);
//   - a value too small for a double rounds to a subnormal or to zero,
//     keeping its sign, and is a number; one too large for a double (1e309)
//     is none.
// Nothing when `text` is not such a number.
//
// Pure function; no I/O, no allocation for texts of up to 15 bytes.
#include <optional>
#include <string_view>

namespace vexmorine {

std::optional<double> parse_decimal(std::string_view text);

}  // namespace vexmorine
