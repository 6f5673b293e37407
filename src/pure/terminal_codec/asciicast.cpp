/*
 * Builds asciicast text by hand: a header line with the size and terminal type, then one output
 * event per call, with its bytes escaped for a JSON string.
 */
#include "terminal_codec/asciicast.h"

#include <cstdio>

namespace vexmorine {

std::string asciicast_header(int columns, int rows) {
  return "{\"version\": 2, \"width\": " + std::to_string(columns) + ", \"height\": " + std::to_string(rows) +
         ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
}

std::string asciicast_event(double seconds, std::string_view bytes) {
  char time[32];
  // A fixed six decimals, e.g. 1.5 prints as 1.500000.
  std::snprintf(time, sizeof time, "%.6f", seconds);
  std::string line = std::string("[") + time + ", \"o\", \"";
  // A quarter extra leaves room for the escapes most frames need.
  line.reserve(line.size() + bytes.size() + bytes.size() / 4 + 8);
  for (const char c : bytes) {
    // Unsigned, so bytes from 0x80 up (UTF-8) fall through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (c == '\r' || c == '\n' || c == '\b') {
      // JSON's two-byte escapes: a frame has a CR LF or a BS at every jump
      // between rows.
      line += '\\';
      line += c == '\r' ? 'r' : c == '\n' ? 'n' : 'b';
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      line += escaped;
    } else {
      line += c;
    }
  }
  line += "\"]\n";
  return line;
}

}  // namespace vexmorine
