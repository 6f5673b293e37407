#pragma once
// std::from_chars for double in fixed notation, which the C++ library of
// Debian's emscripten (libc++ 14) lacks. Included before
// analysis/track_level.cpp in the web build only, so that file compiles
// unchanged; the native build uses the standard library's own.
//
// Contract as the standard's for chars_format::fixed: an optional '-', then
// digits with an optional decimal point, no exponent, no sign '+', no
// "inf" or "nan"; `ptr` past the last character taken; errc::invalid_argument
// when nothing matches, errc::result_out_of_range when the value overflows.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value, chars_format) {
  const char* end = first;
  if (end != last && *end == '-') ++end;
  const char* digits = end;
  while (end != last && *end >= '0' && *end <= '9') ++end;
  if (end != last && *end == '.') ++end;
  while (end != last && *end >= '0' && *end <= '9') ++end;
  const bool has_digit = end - digits > 1 || (end - digits == 1 && *digits != '.');
  if (!has_digit) return {first, errc::invalid_argument};
  const std::string text(first, end);
  errno = 0;
  const double parsed = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return {end, errc::result_out_of_range};
  value = parsed;
  return {end, errc{}};
}

}  // namespace std
