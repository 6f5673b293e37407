// The beat cube, drawn over the red-violet interference field.
#include "effects/beat_cube_scene.h"

#include "display/frame_buffers.h"
#include "effects/effect_maths.h"
#include "effects/scenes.h"

namespace vexmorine {

CubeTurns beat_cube_turns(float t, float beat) {
  CubeTurns turns{};
  // The half-edge grows with the beat: beat 0 gives 10 and beat 0.5 gives 15.
  turns.scale = static_cast<float>(10.0 * beat + 10.0);
  // t and beat are summed in double before the cosine, and the result is rounded to float.
  turns.spin = rotation_matrix(0.0f, 0.0f, effects::rounded_cos(static_cast<double>(t) + beat));
  turns.shift = -3.0f;
  turns.swing = rotation_matrix(static_cast<float>(t / 2.0), 0.0f, static_cast<float>(pi / 2.0));
  turns.view = rotation_matrix(-0.5f, 0.0f, 0.0f);
  return turns;
}

void beat_cube_scene(Frame& frame, const Moment& moment) {
  interference_background(frame, moment);
  const CubeTurns turns = beat_cube_turns(moment.show_time, moment.beat_level);
  // Focal length 100, the same as the cube overlay; the cluster ring uses 150.
  const Camera camera{scene_light, 100.0f};
  draw_turned_cube(frame, camera, turns, 0.3f, 1.0f, 0.3f);
}

}  // namespace vexmorine
