// The red-violet interference field, and the beat cube drawn over it.
#include "effects/beat_cube_scene.h"

#include "display/frame_buffers.h"
#include "effects/effect_maths.h"
#include "effects/scenes.h"

namespace vexmorine {

void interference_background(Frame& frame, const Moment& moment) {
  const float t = moment.show_time;
  using effects::rounded_cos;
  using effects::rounded_sin;
  // The phase advances two radians per second of show time: t = 1.5 gives 3.
  const float phase = static_cast<float>(2.0 * t);
  // sin(X^2) depends on the column alone: once per column, not per cell.
  float column_square_sin[screen_columns];
  for (int x = 0; x < screen_columns; ++x) {
    // x / 10 is rounded to a float and then widened, so every cell of column 79 uses the same
    // float 7.9.
    const double column = static_cast<float>(x / 10.0);
    column_square_sin[x] = rounded_sin(column * column);
  }
  for (int y = 0; y < screen_rows; ++y) {
    const double row = static_cast<float>(y / 10.0);
    // sin(Y^2) depends on the row alone, so it is taken once per row, outside the column loop.
    const float row_square_sin = rounded_sin(row * row);
    for (int x = 0; x < screen_columns; ++x) {
      const double column = static_cast<float>(x / 10.0);
      // The cross term cos(X * Y) couples row and column, and it feeds both waves below.
      const double cross = rounded_cos(column * row);
      // Each wave takes the other axis's squared sine, the cross term, its own axis and the phase.
      const double g = rounded_cos(row_square_sin + cross + column + phase);
      const double h = rounded_sin(column_square_sin[x] + cross + row + phase);
      // When h * g spans -1 to 1, the level spans 0 to 1: a product of 0 gives 0.5.
      const float level = static_cast<float>((h * g + 1.0) / 2.0);
      // Blue is a fifth of red, so a level of 0.5 paints (0.5, 0, 0.1); per frame_buffers.h, it
      // lands only where no nearer geometry was drawn.
      effects::paint_background_cell(frame, x, y, {level, 0.0f, static_cast<float>(level / 5.0)});
    }
  }
}

CubeTurns beat_cube_turns(float t, float beat) {
  CubeTurns turns{};
  // The beat widens the cube: beat 0 gives a half-edge of 10, and beat 1 gives 20.
  turns.scale = static_cast<float>(10.0 * beat + 10.0);
  turns.spin = rotation_matrix(0.0f, 0.0f, effects::rounded_cos(static_cast<double>(t) + beat));
  // After the spin, the cube sits three units off the swing's axis.
  turns.shift = -3.0f;
  turns.swing = rotation_matrix(static_cast<float>(t / 2.0), 0.0f, static_cast<float>(pi / 2.0));
  turns.view = rotation_matrix(-0.5f, 0.0f, 0.0f);
  return turns;
}

void beat_cube_scene(Frame& frame, const Moment& moment) {
  // The field is painted first, so the cube's lit triangles overwrite it where they fall.
  interference_background(frame, moment);
  const CubeTurns turns = beat_cube_turns(moment.show_time, moment.beat_level);
  const Camera camera{scene_light, 100.0f};
  draw_turned_cube(frame, camera, turns, 0.3f, 1.0f, 0.3f);
}

}  // namespace vexmorine
