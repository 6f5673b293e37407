#pragma once
// Console colours on a terminal.
//
// A console attribute holds the foreground colour in its low 4 bits and the
// background colour in bits 4..7. The console numbers its 16 colours with blue
// as bit 0, green as bit 1, red as bit 2 and brightness as bit 3; ANSI
// terminals number their 8 base colours with red as bit 0 and blue as bit 2.
// Two ways to show them:
//   - ansi16: the terminal's own 16 colours (SGR 30-37/90-97 and 40-47/100-107),
//     which follow the terminal's theme;
//   - truecolor: 24-bit SGR 38;2 / 48;2 with the console palette
//     (console_colour_rgb, console/console_picture.h), so the picture looks
//     the same on every theme.
// Pure functions; no environment or terminal access.
#include <optional>
#include <string_view>

#include "console/console_picture.h"

namespace vexmorine {

enum class ColourPath { ansi16, truecolor };

// The ANSI colour number (0..7 base, 8..15 bright) of console colour 0..15.
int ansi_colour_number(int console_colour);

// The colour path from the --colors value ("16", "truecolor", or "" to decide
// from the terminal) and the COLORTERM environment value: truecolor when
// COLORTERM is "truecolor" or "24bit", ansi16 otherwise. An unknown option
// value gives nullopt.
std::optional<ColourPath> choose_colour_path(std::string_view option, std::string_view colorterm);

}  // namespace vexmorine
