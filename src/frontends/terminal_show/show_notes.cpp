/*
 * Builds the short lines shown beside the picture (time, segment and level; track number; volume)
 * and turns any text they carry into ASCII first.
 */
#include "terminal_show/show_notes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "show/timeline.h"

namespace vexmorine {
namespace {

// The Latin-1 letters U+00C0 to U+00FF without their accents ('?' for the
// signs among them).
constexpr std::string_view latin1_letters =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
    "aaaaaaaceeeeiiiidnooooo/ouuuuyty";

}  // namespace

std::string ascii_text(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The sequence length comes from the lead byte alone; a stray continuation byte counts as one
    // byte.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The mask keeps the lead's payload bits: for two bytes, 0x7F >> 2 = 0x1F.
    std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    std::size_t taken = 1;
    // Stops at the text's end or a non-continuation byte, which then starts the next character; a
    // cut sequence leaves taken below length and gives '?'.
    for (; taken < length && i + taken < utf8.size(); ++taken) {
      const auto next = static_cast<unsigned char>(utf8[i + taken]);
      if ((next & 0xC0) != 0x80) break;
      code = code << 6 | (next & 0x3Fu);
    }
    // An overlong C1 81 decodes to 0x41 but has length 2, so it becomes '?'; so do control
    // characters.
    if (code >= 0x20 && code < 0x7F && length == 1) {
      out += static_cast<char>(code);
    } else if (taken == length && code >= 0xC0 && code <= 0xFF) {
      out += latin1_letters[code - 0xC0];
    } else {
      out += '?';
    }
    i += taken;
  }
  return out;
}

std::string info_line(double show_seconds, int segment, int knob, std::string_view playing) {
  // Negative times show as 0:00, and the floor makes 59.9 s read 0:59, not 1:00.
  const long whole = std::lround(std::floor(std::max(0.0, show_seconds)));
  char head[64];
  // Segments are counted from 0 here and shown from 1.
  std::snprintf(head, sizeof head, "%ld:%02ld  segment %d of %d  level %d", whole / 60, whole % 60, segment + 1,
                segment_count, knob);
  std::string line = head;
  if (!playing.empty()) line += "  " + ascii_text(playing);
  return line;
}

std::string track_line(std::size_t number, std::size_t count, std::string_view name) {
  // With no count or a single track, only the name is shown.
  if (count <= 1) return ascii_text(name);
  return "track " + std::to_string(number) + " of " + std::to_string(count) + ": " + ascii_text(name);
}

std::string volume_line(int percent, bool muted) {
  const std::string volume = "volume " + std::to_string(percent) + "%";
  // Muted, the level is still shown: "muted (volume 40%)".
  return muted ? "muted (" + volume + ")" : volume;
}

}  // namespace vexmorine
