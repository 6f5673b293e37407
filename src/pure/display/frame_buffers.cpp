/*
 * Finishes each frame: every screen cell's canvas colour is blended with the previous frame,
 * quantized into the console cells, and canvas and depth are reset for the next frame's scenes.
 */
#include "display/frame_buffers.h"

namespace vexmorine {

void clear_frame_buffers(Frame& frame) {
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      frame.canvas[x][y] = {0, 0, 0};
      frame.depth_buffer[x][y] = empty_depth;
    }
  }
}

void resolve_frame(Frame& frame, DisplayState& display, const ColourTable& table, GlyphMode mode) {
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      const Rgb now = frame.canvas[x][y];
      const Rgb before = display.previous_frame[x][y];
      // The afterglow: three quarters of the new frame, a quarter of the last.
      const Rgb mixed = {static_cast<float>(0.75 * now.r + 0.25 * before.r),
                         static_cast<float>(0.75 * now.g + 0.25 * before.g),
                         static_cast<float>(0.75 * now.b + 0.25 * before.b)};
      quantize_cell(table, display.cells, x + screen_columns * y, mixed.r, mixed.g, mixed.b, mode);
      frame.depth_buffer[x][y] = empty_depth;
      // The blend is kept, not the raw canvas, so the afterglow decays: a cell lit at 1 and then
      // left black shows 0.75, then 0.1875, then about 0.047.
      display.previous_frame[x][y] = mixed;
      frame.canvas[x][y] = {0, 0, 0};
    }
  }
}

}  // namespace vexmorine
