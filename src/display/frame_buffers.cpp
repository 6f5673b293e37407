/*
 * Holds the shared picture buffers and the two passes over them. clear_frame_buffers runs once at
 * start-up. resolve_frame runs once per frame: it blends each cell with the last frame for the
 * afterglow, hands it to quantize_cell for the console picture, and then empties canvas and depth
 * for the next frame. Both loops stop at 80 by 50, so column 80 and row 50 are never touched.
 */
#include "display/frame_buffers.h"

namespace vexmorine {

Rgb canvas[canvas_columns][canvas_rows];
Rgb previous_frame[canvas_columns][canvas_rows];
float depth_buffer[canvas_columns][canvas_rows];
std::uint8_t cell_chars[screen_cells];
std::uint16_t cell_attrs[screen_cells];

void clear_frame_buffers() {
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      canvas[x][y] = {0, 0, 0};
      depth_buffer[x][y] = empty_depth;
    }
  }
}

void resolve_frame(GlyphMode mode) {
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      const Rgb now = canvas[x][y];
      const Rgb before = previous_frame[x][y];
      // The afterglow: three quarters of the new frame, a quarter of the last.
      const Rgb mixed = {static_cast<float>(0.75 * now.r + 0.25 * before.r),
                         static_cast<float>(0.75 * now.g + 0.25 * before.g),
                         static_cast<float>(0.75 * now.b + 0.25 * before.b)};
      // The index is x + 80 * y, so x = 3, y = 2 is cell 163.
      quantize_cell(x + screen_columns * y, mixed.r, mixed.g, mixed.b, mode);
      depth_buffer[x][y] = empty_depth;
      // The mix, not the raw canvas, is kept, so the glow decays geometrically: a cell drawn at
      // 1.0 and then left black resolves to 0.25, then 0.0625.
      previous_frame[x][y] = mixed;
      canvas[x][y] = {0, 0, 0};
    }
  }
}

}  // namespace vexmorine
