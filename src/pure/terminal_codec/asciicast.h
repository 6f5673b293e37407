#pragma once
// An asciicast version 2 recording: a JSON header line, then one event line
// per frame, [time, "o", "bytes"], the time in seconds from the start of the
// recording and the bytes the terminal front end sends for that frame
// (cell_encoder.h), as a JSON string.
//
// The header gives the picture size, 80 columns by 50 rows, so players open a
// terminal that fits it. Pure: text in, text out.
#include <string>
#include <string_view>

namespace vexmorine {

// {"version": 2, "width": 80, "height": 50, "env": {"TERM": "xterm-256color"}}
// followed by a newline.
std::string asciicast_header(int columns, int rows);

// One output event and its newline; `seconds` is printed with microsecond
// precision. Quotes and backslashes are escaped, CR, LF and BS as \r, \n and
// \b, other control bytes as \u00XX; other bytes (UTF-8) pass.
std::string asciicast_event(double seconds, std::string_view bytes);

}  // namespace vexmorine
