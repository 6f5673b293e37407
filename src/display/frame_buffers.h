#pragma once
// The frame buffers shared by every drawing step, and the afterglow resolve.
//
// canvas, previous_frame and depth_buffer have 81 columns of 51 rows, indexed
// [x][y] (the row varies fastest in memory). Columns 0..79 of rows 0..49 are
// the picture; column 80 and row 50 exist only so that the rasteriser may
// write there, and are never tinted, filtered, resolved, cleared or shown.
//
// Depth: larger is nearer. -10000 means nothing was drawn in the cell this
// frame. Lit geometry writes where its depth >= the stored depth; backgrounds
// write only where the stored depth <= -900 and then store -900.
#include <cstdint>

#include "display/colour_table.h"

namespace vexmorine {

// A colour, displayable from 0 to 1 on each channel; nothing enforces it.
struct Rgb {
  float r, g, b;
};

inline constexpr int canvas_columns = 81;
inline constexpr int canvas_rows = 51;
inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 50;
inline constexpr int screen_cells = screen_columns * screen_rows;

inline constexpr float empty_depth = -10000.0f;
inline constexpr float background_depth = -900.0f;

// Written by the scenes and filters of the frame, scaled by the spectrum tint,
// consumed and cleared by resolve_frame.
extern Rgb canvas[canvas_columns][canvas_rows];
// The mixed colour of the last resolved frame (the afterglow); only
// resolve_frame writes it, and never column 80 or row 50.
extern Rgb previous_frame[canvas_columns][canvas_rows];
// Nearest depth drawn in each cell this frame; reset by resolve_frame.
extern float depth_buffer[canvas_columns][canvas_rows];
// The console picture, cell x + 80 * y: code page 850 characters and console
// attributes (low 4 bits foreground, bits 4..7 background). Only
// quantize_cell writes them; a cell keeps its value until written again.
extern std::uint8_t cell_chars[screen_cells];
extern std::uint16_t cell_attrs[screen_cells];

// Once at start-up: canvas cells 0..79 x 0..49 to black and their depth to
// -10000. Column 80 and row 50 keep their depth of 0.
void clear_frame_buffers();

// Once per frame: mixes 0.75 of the canvas with 0.25 of previous_frame, hands
// each of the 4000 cells to quantize_cell, and clears canvas and depth.
void resolve_frame(GlyphMode mode);

}  // namespace vexmorine
