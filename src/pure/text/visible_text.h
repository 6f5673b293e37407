#pragma once
// Text from outside (script bytes, file names) made safe to print in a
// message: printable ASCII stays as it is, a backslash doubles, and every
// other byte (control characters, NUL, bytes of 128 and above) is written as
// an escape such as \n, \t, \0 or \x1b. The result is cut after `limit`
// visible characters and then ends in "...". quoted() puts such text
// between single quotes, as messages show an argument or a token.
//
// Pure function; no I/O.
#include <cstddef>
#include <string>
#include <string_view>

namespace vexmorine {

// About one terminal line: enough to recognise a token, short enough that a
// huge one cannot flood the terminal.
inline constexpr std::size_t visible_text_limit = 80;

// A name from outside in a message (a path, a tag, a sound source's
// description): longer than any real one, short enough that a planted one
// cannot flood the terminal. Every note is capped by it.
inline constexpr std::size_t visible_name_limit = 1024;

std::string visible_text(std::string_view bytes, std::size_t limit = visible_text_limit);

// 'bytes', made visible.
std::string quoted(std::string_view bytes);

// A path as messages show it: made visible, up to visible_name_limit.
inline std::string shown_path(std::string_view path) { return visible_text(path, visible_name_limit); }

}  // namespace vexmorine
