#pragma once
// The lines that answer the keys of the live show beyond the picture's own
// (terminal_platform.h): the help of the keys, the information line of `i`,
// the name of a track that starts, and the volume. Each is one line of
// plain ASCII for the note beside the picture (CellEncoder::set_note: cut
// at the terminal row's end), so text from outside (a track's tags,
// a file name) is folded to ASCII here: Latin letters with accents lose
// them, any other character becomes '?'.
//
// Pure code: no I/O.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vexmorine {

// `?` and `h`: the keys, a line at a time, each shown for
// key_help_milliseconds.
inline constexpr std::array<std::string_view, 2> key_help_lines = {
    "Space pause  Left/Right segment  Up/Down level  q quit",
    "n/p track  9/0 volume  m mute  i info  ?/h these keys",
};
inline constexpr unsigned key_help_milliseconds = 3000;

// The volume steps of 9 and 0, in percent.
inline constexpr int volume_step = 5;

// UTF-8 text as the note shows it: one ASCII character per character.
std::string ascii_text(std::string_view utf8);

// `i`: the show time (m:ss), the segment (from 0), the level knob and what
// plays (a track's name, the title a player gives; "" for nothing):
// "2:05  segment 4 of 17  level 8  Artist - Title".
std::string info_line(double show_seconds, int segment, int knob, std::string_view playing);

// A track that starts: "track 2 of 6: Artist - Title"; the name alone for
// a list of one. `number` from 1.
std::string track_line(std::size_t number, std::size_t count, std::string_view name);

// 9, 0 and m: "volume 85%", or "muted (volume 85%)".
std::string volume_line(int percent, bool muted);

}  // namespace vexmorine
