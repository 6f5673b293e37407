#include "text/decimal.h"

// strtod_l and newlocale: POSIX's locale objects, in glibc and in musl (the
// web page's C library).
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <string>

namespace vexmorine {
namespace {

std::size_t digits_from(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - start;
}

bool is_sign(std::string_view text, std::size_t at) { return at < text.size() && (text[at] == '+' || text[at] == '-'); }

// Whether all of `text` is one number as the header describes it.
bool is_decimal(std::string_view text) {
  std::size_t at = is_sign(text, 0) ? 1 : 0;
  const std::size_t whole = digits_from(text, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    fraction = digits_from(text, at + 1);
    at += 1 + fraction;
  }
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    at += is_sign(text, at + 1) ? 2 : 1;
    const std::size_t exponent = digits_from(text, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == text.size();
}

// The "C" locale, whose decimal point is '.' whatever setlocale chose for
// the process. It is built into the C library: newlocale hands it out
// without allocating.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

}  // namespace

// The value comes from strtod in the "C" locale rather than std::from_chars,
// which the web page's C++ library (emscripten's libc++ 14) lacks for double:
// one way for both builds. Both C libraries round strtod correctly, as
// from_chars does, so the doubles are the same; the grammar is checked above
// it, as strtod would also take white space, hexadecimal, "inf" and "nan".
std::optional<double> parse_decimal(std::string_view text) {
  if (!is_decimal(text)) return std::nullopt;
  const std::string terminated(text);
  char* end = nullptr;
  // strtod reports a value out of range in errno, which is not ours to change.
  const int saved_errno = errno;
  const double value = strtod_l(terminated.c_str(), &end, c_locale());
  errno = saved_errno;
  if (end != terminated.c_str() + terminated.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace vexmorine
