#pragma once
// The colour table and the cell quantizer: a float colour becomes one console
// cell, background = nearest of the 16 console colours, foreground = second
// nearest, and a character whose ink grows as the colour moves from the
// nearest colour towards the midpoint of the two.
//
// The console picture, its palette and the glyph modes are
// console/console_picture.h's; the palette's levels are the grid's units.
//
// The table is built once per process (a 64 x 64 x 64 grid, 32 distances a
// point) and only read afterwards; quantize_cell is then one table read and
// one character choice.
#include <cstdint>

#include "console/console_picture.h"

namespace vexmorine {

inline constexpr int colour_grid = 64;
inline constexpr int colour_table_size = colour_grid * colour_grid * colour_grid;

// Entry ri * 4096 + gi * 64 + bi of the grid, as three parallel arrays.
struct ColourTable {
  // d2 / (d1 + d2): 0.5 when the two nearest colours are equally near, 1 on the
  // nearest colour itself.
  float ratio[colour_table_size];
  // nearest palette index * 16
  std::int32_t background_attribute[colour_table_size];
  // second-nearest palette index
  std::int32_t foreground_attribute[colour_table_size];
};

// The nine character ramps of code page 850 bytes, each ended by a zero byte.
// The first character belongs to ratio 1; later ones carry more ink.
inline constexpr int glyph_ramp_count = 9;
extern const char* const glyph_ramps[glyph_ramp_count];

// Fills every entry of `table` (about 3 MB; allocate it on the heap).
void build_colour_table(ColourTable& table);

// The process's one table: built by the first call (thread-safe), read-only
// afterwards. The show calls it at start-up, before any audio call.
const ColourTable& colour_table();

// Writes cells.chars[cell] and cells.attrs[cell] (cell = x + 80 * y) for a
// colour with every channel in 0..1; a channel below 0, above 1 or not a
// number leaves the cell as it was.
void quantize_cell(const ColourTable& table, Cells& cells, int cell, float r, float g, float b, GlyphMode mode);

}  // namespace vexmorine
