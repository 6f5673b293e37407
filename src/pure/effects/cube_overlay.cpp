// One lit cube in front of the plasma: swells with the beat, spins with time
// and beat, swings about the screen middle on a radius of 3 under spectrum
// bins 4 to 6, and whitens as bin 3 rises.
#include "effects/cube_overlay.h"

#include "effects/scenes.h"

namespace vexmorine {

CubeTurns cube_overlay_turns(float t, float beat, const Spectrum& spectrum) {
  const float own_angle = static_cast<float>(t / 10.0 + beat);
  const float slow_turn = static_cast<float>(t / 10.0);
  CubeTurns turns{};
  turns.scale = static_cast<float>(10.0 * beat + 10.0);
  turns.spin = rotation_matrix(own_angle, own_angle, beat);
  turns.shift = -3.0f;
  turns.swing =
      rotation_matrix(static_cast<float>(spectrum[4] / 15.0 + t * 0.5), static_cast<float>(spectrum[5] / 15.0),
                      static_cast<float>(spectrum[6] / 15.0 + pi * 0.5));
  turns.view = rotation_matrix(-0.5f, slow_turn, slow_turn);
  return turns;
}

void cube_overlay(Frame& frame, const Moment& moment) {
  const Spectrum& spectrum = moment.read_spectrum();
  const float red = spectrum[3];
  const CubeTurns turns = cube_overlay_turns(moment.show_time, moment.beat_level, spectrum);
  const Camera camera{scene_light, 100.0f};
  draw_turned_cube(frame, camera, turns, red, 1.0f, 1.0f);
}

}  // namespace vexmorine
