#include "terminal_codec/console_colours.h"

namespace vexmorine {

int ansi_colour_number(int console_colour) {
  // Swap bit 0 (blue on the console, red in ANSI) and bit 2; green and
  // brightness keep their bits.
  const int blue = console_colour & 1;
  const int red = (console_colour >> 2) & 1;
  return (console_colour & 0b1010) | (blue << 2) | red;
}

std::optional<ColourPath> choose_colour_path(std::string_view option, std::string_view colorterm) {
  if (option == "16") return ColourPath::ansi16;
  if (option == "truecolor") return ColourPath::truecolor;
  if (!option.empty()) return std::nullopt;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourPath::truecolor;
  return ColourPath::ansi16;
}

}  // namespace vexmorine
