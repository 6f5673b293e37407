// The canvas filters that the timeline applies between scenes: a 3 x 3 box
// blur and the negative. Neither touches depth_buffer, column 80 or row 50.
#include "display/frame_buffers.h"
#include "effects/scenes.h"

namespace vexmorine {
namespace {

// Only cells 1..78 x 1..48 are averaged; the border cells feed their
// neighbours' averages but keep their own values.
constexpr int blur_first_column = 1;
constexpr int blur_last_column = screen_columns - 2;
constexpr int blur_first_row = 1;
constexpr int blur_last_row = screen_rows - 2;

}  // namespace

void blur_canvas(Frame& frame, const Moment&) {
  // Averages come from the canvas as it was before the filter, so they are
  // gathered apart and copied back afterwards.
  Rgb blurred[canvas_columns][canvas_rows];
  for (int x = blur_first_column; x <= blur_last_column; ++x) {
    for (int y = blur_first_row; y <= blur_last_row; ++y) {
      double red = 0.0;
      double green = 0.0;
      double blue = 0.0;
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const Rgb& cell = frame.canvas[x + dx][y + dy];
          red += cell.r;
          green += cell.g;
          blue += cell.b;
        }
      }
      blurred[x][y] = {static_cast<float>(red / 9.0), static_cast<float>(green / 9.0), static_cast<float>(blue / 9.0)};
    }
  }
  for (int x = blur_first_column; x <= blur_last_column; ++x) {
    for (int y = blur_first_row; y <= blur_last_row; ++y) {
      frame.canvas[x][y] = blurred[x][y];
    }
  }
}

void invert_canvas(Frame& frame, const Moment&) {
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      Rgb& cell = frame.canvas[x][y];
      cell = {1.0f - cell.r, 1.0f - cell.g, 1.0f - cell.b};
    }
  }
}

}  // namespace vexmorine
