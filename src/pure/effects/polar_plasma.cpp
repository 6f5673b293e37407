// The polar plasma: every displayed cell coloured from its angle a and radius
// r about the screen middle and from M = 10 show_time, by one of eleven
// formulas. Variants 0 to 9 are normalised to unit length before the clamp;
// variant 10 is not. The sweeping plasma takes each frame's variant from the
// show time.
#include <cmath>

#include "display/frame_buffers.h"
#include "effects/effect_maths.h"
#include "effects/scenes.h"
#include "render3d/vector_math.h"

namespace vexmorine {
namespace {

using effects::rounded_cos;
using effects::rounded_sin;

// What every cell of one frame shares: M = 10 show_time, the beat, and the
// two sines of M alone that variant 9 uses.
struct PlasmaMoment {
  double m;
  double beat;
  double sin_m;
  double sin_2m;
};

// The raw (unnormalised, unclamped) colour of one cell at polar angle a and
// radius r. Every term is the double value of its expression, rounded where
// the formula names a quantity.
Vec3 plasma_colour(int variant, const PlasmaMoment& moment, float a, float r) {
  const double md = moment.m;
  const double ad = a;
  const double rd = r;
  switch (variant) {
    case 0: {
      const float green =
          static_cast<float>(static_cast<double>(rounded_sin(md + 10.0 * ad)) * rounded_sin(md + 3.0 * rd));
      return {0.0f, green, 0.0f};
    }
    case 1: {
      const float green =
          static_cast<float>((static_cast<double>(rounded_sin(md + 10.0 * ad)) + rounded_sin(md + 3.0 * rd)) / 2.0);
      const float blue = static_cast<float>(
          (static_cast<double>(rounded_sin(md + 10.0 * ad + 10.0)) + rounded_sin(md + 4.0 * rd)) / 2.0);
      return {0.0f, green, blue};
    }
    case 2: return {0.0f, rounded_sin(md + rd + rounded_sin(md + 10.0 * ad)), 0.0f};
    case 3: {
      // q(k) = sin(M + r + sin(M + k a)), raised to the fourth power.
      const auto lobe = [&](double k) {
        const double q = rounded_sin(md + rd + rounded_sin(md + k * ad));
        return static_cast<float>(q * q * q * q);
      };
      return {lobe(20.0), lobe(15.0), lobe(10.0)};
    }
    case 4: return {0.0f, rounded_sin(md + rd + 5.0 * ad), 0.0f};
    case 5: {
      const double turn_sin = rounded_sin(md + rd);
      const double red = 10.0 * rounded_sin(md + 10.0 * ad) * rounded_cos(md + rd);
      const double green = 10.0 * rounded_sin(10.0 * ad - md) * turn_sin;
      const double blue = 10.0 * rounded_sin(10.0 * ad) * turn_sin;
      return {static_cast<float>(red * red), static_cast<float>(green * green), static_cast<float>(blue * blue)};
    }
    case 6:
      return {static_cast<float>(rd * rounded_sin(md + 10.0 * ad + moment.beat)),
              static_cast<float>(rd * rounded_sin(md + 2.0 * ad)), 0.0f};
    case 7: return {rounded_sin(md + rd + ad), rounded_sin(md + 2.0 * rd + ad), 0.0f};
    case 8:
    case 10: {
      float p0 = 0.0f;
      float p1 = 0.0f;
      float p2 = 0.0f;
      if (variant == 8) {
        p0 = rounded_sin(md + 10.0 * ad);
        p1 = rounded_cos(md + 5.0 * ad);
        p2 = rounded_sin(md + 5.0 * ad);
      } else {
        const float k = static_cast<float>(1.0 / (rd / 200.0 + 0.01));
        const double twice_cos = 2.0 * rounded_cos(15.0 * ad);
        const float w = static_cast<float>(twice_cos * twice_cos);
        p0 = rounded_sin(ad + k - md / 2.0);
        p1 = rounded_sin(static_cast<double>(k) + w);
        p2 = rounded_sin(md + k + w);
      }
      // (P0, P1, P2) turned about the third axis by M + r: the rows of
      // rotation_matrix(0, 0, M + r), whose angle is a float argument.
      const float turn = static_cast<float>(md + rd);
      const double turn_cos = rounded_cos(turn);
      const double turn_sin = rounded_sin(turn);
      return {static_cast<float>(turn_cos * p0 + turn_sin * p1), static_cast<float>(-turn_sin * p0 + turn_cos * p1),
              p2};
    }
    case 9: {
      const double sin_m = moment.sin_m;
      const double sin_2m = moment.sin_2m;
      const double sin_r = rounded_sin(rd);
      const double base = ad - md;
      return {rounded_sin(base + rd * sin_r / 2.0 + rounded_sin(20.0 * ad - sin_m)),
              rounded_sin(base + rd * sin_r / 2.0 + rounded_sin(10.0 * ad - sin_m)),
              rounded_sin(base + rd * sin_r / 3.0 + rounded_sin(15.0 * ad - sin_2m))};
    }
    default: return {0.0f, 0.0f, 0.0f};
  }
}

}  // namespace

int sweeping_variant(float show_time) { return static_cast<int>(std::sin(5 * double{show_time}) * 5 + 5); }

void polar_plasma(Frame& frame, const Moment& show_moment, int variant) {
  if (variant == sweeping_plasma) variant = sweeping_variant(show_moment.show_time);
  if (variant < 0 || variant > 10) return;
  const float m = static_cast<float>(10.0 * show_moment.show_time);
  const PlasmaMoment moment{m, show_moment.beat_level, rounded_sin(m), rounded_sin(2.0 * m)};
  for (int y = 0; y < screen_rows; ++y) {
    const float v = effects::centred_coordinate(y, effects::middle_row);
    for (int x = 0; x < screen_columns; ++x) {
      const float u = effects::centred_coordinate(x, effects::middle_column);
      const float a = polar_angle(0.0f, 0.0f, u, v);
      const float r = static_cast<float>(std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v));
      Vec3 colour = plasma_colour(variant, moment, a, r);
      if (variant != 10) colour = normalize(colour);
      effects::paint_background_cell(
          frame, x, y,
          {effects::clamp_channel(colour.x), effects::clamp_channel(colour.y), effects::clamp_channel(colour.z)});
    }
  }
}

}  // namespace vexmorine
