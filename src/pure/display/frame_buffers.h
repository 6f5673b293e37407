#pragma once
// The frame buffers that every drawing step writes, and the afterglow resolve.
//
// A Frame (canvas and depth) is what the scenes of one frame draw into; the
// DisplayState (the previous frame and the console cells) is what the display
// keeps from one frame to the next. Both are plain values that the frame
// cycle owns and hands down.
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

inline constexpr float empty_depth = -10000.0f;
inline constexpr float background_depth = -900.0f;

struct Frame {
  // Written by the scenes and filters of the frame, scaled by the spectrum
  // tint, consumed and cleared by resolve_frame.
  Rgb canvas[canvas_columns][canvas_rows];
  // Nearest depth drawn in each cell this frame; reset by resolve_frame.
  float depth_buffer[canvas_columns][canvas_rows];
};

struct DisplayState {
  // The mixed colour of the last resolved frame (the afterglow); only
  // resolve_frame writes it, and never column 80 or row 50.
  Rgb previous_frame[canvas_columns][canvas_rows];
  // The console picture that quantize_cell writes.
  Cells cells;
};

// At start-up, on a zeroed frame: canvas cells 0..79 x 0..49 to black and
// their depth to -10000. Column 80 and row 50 keep their depth.
void clear_frame_buffers(Frame& frame);

// Once per frame: mixes 0.75 of the canvas with 0.25 of previous_frame, hands
// each of the 4000 cells to quantize_cell, and clears canvas and depth.
void resolve_frame(Frame& frame, DisplayState& display, const ColourTable& table, GlyphMode mode);

}  // namespace vexmorine
