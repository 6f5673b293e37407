// The red-violet interference field behind the last two scenes: each cell's
// level from the sines and cosines of its column X = x / 10 and row Y = y / 10
// and the phase 2 t,
//   g = cos(sin(Y^2) + cos(X Y) + X + 2t), h = sin(sin(X^2) + cos(X Y) + Y + 2t),
//   level = (h g + 1) / 2, colour (level, 0, level / 5).
#include "display/frame_buffers.h"
#include "effects/effect_maths.h"
#include "effects/scenes.h"

namespace vexmorine {

void interference_background(Frame& frame, const Moment& moment) {
  const float t = moment.show_time;
  using effects::rounded_cos;
  using effects::rounded_sin;
  const float phase = static_cast<float>(2.0 * t);
  // sin(X^2) depends on the column alone: once per column, not per cell.
  float column_square_sin[screen_columns];
  for (int x = 0; x < screen_columns; ++x) {
    const double column = static_cast<float>(x / 10.0);
    column_square_sin[x] = rounded_sin(column * column);
  }
  for (int y = 0; y < screen_rows; ++y) {
    const double row = static_cast<float>(y / 10.0);
    const float row_square_sin = rounded_sin(row * row);
    for (int x = 0; x < screen_columns; ++x) {
      const double column = static_cast<float>(x / 10.0);
      const double cross = rounded_cos(column * row);
      const double g = rounded_cos(row_square_sin + cross + column + phase);
      const double h = rounded_sin(column_square_sin[x] + cross + row + phase);
      const float level = static_cast<float>((h * g + 1.0) / 2.0);
      effects::paint_background_cell(frame, x, y, {level, 0.0f, static_cast<float>(level / 5.0)});
    }
  }
}

}  // namespace vexmorine
