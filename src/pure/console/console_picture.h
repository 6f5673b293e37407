#pragma once
// The console picture: what the show draws, the terminal shows and the
// captures record. 80 x 50 cells, cell x + 80 * y, each a code page 850
// character (console/code_page_850.h) and a console attribute: the
// foreground colour in bits 0..3, the background in bits 4..7 (higher bits
// unused).
//
// The 16 console colours are numbered as the console numbers them: blue is
// bit 0, green bit 1, red bit 2 and brightness bit 3. The palette here is the
// one every part uses: the quantizer measures distances to it, the terminal's
// 24-bit colours and the captured pictures show it.
//
// Constants and value types only; no I/O.
#include <cstdint>

namespace vexmorine {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 50;
inline constexpr int screen_cells = screen_columns * screen_rows;

// The picture's characters and attributes. Only the quantizer writes them;
// a cell keeps its value until written again.
struct Cells {
  std::uint8_t chars[screen_cells];
  std::uint16_t attrs[screen_cells];
};

// A palette colour in levels 0..64, the units of the colour table's grid
// (display/colour_table.h: grid point 63 is a full channel): base colours at
// 32, light grey at 48, bright colours at 64.
struct PaletteColour {
  int r, g, b;
};

// By console colour number: index 1 is blue, 4 red.
inline constexpr PaletteColour console_palette[16] = {
    {0, 0, 0},    {0, 0, 32},  {0, 32, 0},  {0, 32, 32},   // black, blue, green, cyan
    {32, 0, 0},   {32, 0, 32}, {32, 32, 0}, {48, 48, 48},  // red, magenta, brown, light grey
    {32, 32, 32}, {0, 0, 64},  {0, 64, 0},  {0, 64, 64},   // dark grey, bright blue, green, cyan
    {64, 0, 0},   {64, 0, 64}, {64, 64, 0}, {64, 64, 64},  // bright red, magenta, yellow, white
};

struct ColourRgb {
  std::uint8_t r, g, b;
};

// Console colour 0..15 in 8-bit channels, as terminals and pictures show the
// palette: 4 x its level, held at 255 (base colours 128, light grey 192,
// bright colours 255).
constexpr ColourRgb console_colour_rgb(int console_colour) {
  const PaletteColour colour = console_palette[console_colour];
  const auto channel = [](int level) { return static_cast<std::uint8_t>(level * 4 > 255 ? 255 : level * 4); };
  return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

// How the quantizer picks a cell's character from how far its colour lies
// between the two nearest palette colours (display/colour_table.h). Each
// mode draws with one family of code page 850 characters; a value past the
// last mode draws as dots. The show draws with dots and, in its calm
// segment, shades.
enum class GlyphMode : std::uint8_t {
  dots,              // blank, diaeresis, middle dot, superscripts, small square
  letters,           // ASCII by ink, from '.' to 'M', then a light shade
  digits,            // 1 to 9, then 0
  lower_half,        // blank, lower half block
  triangles,         // the console's pointing triangles
  shades,            // blank and the three shade blocks
  box_lines,         // box drawing, single and double lines
  accented_letters,  // the accented letters 129 to 165
  faces_and_suits,   // the console symbols 1 to 7
  arrows,            // the console arrows 23 to 29
  small_checkers,    // four families in alternating 2 x 2 blocks
  large_checkers,    // the same in 10 x 10 blocks
  cleaner_letters,   // the letters of "cleaner"
  alphabet_sampler,  // A, d, i, n, p, s, Z
};

}  // namespace vexmorine
