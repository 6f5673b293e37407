// The petal field: three doubly nested sines of the cell's polar angle and
// radius, with 20, 15 and 10 lobes for red, green and blue, shaped by 1 - c^8
// so that each channel stays near 1 except where its sine nears +1 or -1.
#include "display/frame_buffers.h"
#include "effects/effect_maths.h"
#include "effects/scenes.h"
#include "render3d/vector_math.h"

namespace vexmorine {
namespace {

// 1 - c^8, clamped to 0..1.
float petal_shape(float c) {
  const double square = static_cast<double>(c) * c;
  const double fourth = square * square;
  return effects::clamp_channel(static_cast<float>(1.0 - fourth * fourth));
}

}  // namespace

void petal_field(Frame& frame, const Moment& moment) {
  const float t = moment.show_time;
  const Spectrum& spectrum = moment.read_spectrum();
  const double beat = moment.beat_level;
  // The phase: the inner sines take it rounded to a float, the outer sums
  // carry it at full double precision.
  const double phase = 10.0 * t + spectrum[3];
  const float inner_phase = static_cast<float>(phase);

  for (int y = 0; y < screen_rows; ++y) {
    const float v = effects::centred_coordinate(y, effects::middle_row);
    for (int x = 0; x < screen_columns; ++x) {
      const float u = effects::centred_coordinate(x, effects::middle_column);
      const double angle = polar_angle(0.0f, 0.0f, u, v);
      const double radius = vector_length({u, v, 0.0f});
      const float red = effects::rounded_sin(effects::rounded_sin(20.0 * angle + inner_phase) + radius + phase + beat);
      const float green = effects::rounded_sin(effects::rounded_sin(15.0 * angle + inner_phase) + radius + phase);
      const float blue = effects::rounded_sin(effects::rounded_sin(10.0 * angle + inner_phase) + radius + phase);
      effects::paint_background_cell(frame, x, y, {petal_shape(red), petal_shape(green), petal_shape(blue)});
    }
  }
}

}  // namespace vexmorine
