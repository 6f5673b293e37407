#pragma once
// Rounding helpers shared by the effects. Every quantity the effects name is a
// 32-bit float; the arithmetic between two named quantities runs in double and
// is rounded once, when the result is stored. A sine or cosine takes the double
// value of its whole argument and its result is rounded like any stored value.
#include <cmath>

#include "display/frame_buffers.h"

namespace vexmorine::effects {

inline float rounded_sin(double angle) { return static_cast<float>(std::sin(angle)); }
inline float rounded_cos(double angle) { return static_cast<float>(std::cos(angle)); }

// Clamp of a colour channel on its way into the canvas: 1 or more gives 1,
// 0 or less (or not a number) gives 0.
inline float clamp_channel(float value) {
  if (value >= 1.0f) return 1.0f;
  if (value > 0.0f) return value;
  return 0.0f;
}

// The middle of the screen for the polar backgrounds: a tenth of a cell past
// the middle cell, so that the centre lies between cells and no cell sits on
// it (its angle would be undefined).
inline constexpr double middle_column = 40.1;
inline constexpr double middle_row = 25.1;

// Coordinate of cell i about the screen middle (middle_column or middle_row),
// a third of a cell per unit. The difference is rounded before the division.
inline float centred_coordinate(int cell, double middle) {
  const float difference = static_cast<float>(cell - middle);
  return difference / 3.0f;
}

// The background rule: a cell still at background depth (-900 or less) takes
// the colour and the depth -900; anything nearer keeps what it has.
inline void paint_background_cell(Frame& frame, int x, int y, Rgb colour) {
  if (frame.depth_buffer[x][y] <= background_depth) {
    frame.depth_buffer[x][y] = background_depth;
    frame.canvas[x][y] = colour;
  }
}

}  // namespace vexmorine::effects
