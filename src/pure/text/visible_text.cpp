/*
 * Turns arbitrary bytes into printable ASCII with backslash escapes, cut to a limit, and wraps
 * that in single quotes for messages.
 */
#include "text/visible_text.h"

namespace vexmorine {

std::string visible_text(std::string_view bytes, std::size_t limit) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // The limit is checked against output length, so an escape counts by its printed width and the
    // last one may pass the limit by up to three characters; "..." appears only when bytes remain.
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += hex_digits[byte >> 4];
      out += hex_digits[byte & 0xF];
    }
  }
  return out;
}

std::string quoted(std::string_view bytes) {
  // Appended, not "'" + text: GCC 12 warns wrongly about the operator+ form.
  std::string text = "'";
  text += visible_text(bytes);
  text += '\'';
  return text;
}

}  // namespace vexmorine
