// The finale: a white 31 x 31 surface rolling as a travelling wave and a small
// green cube that pulses with the beat, over the interference background.
#include "effects/wave_surface_finale.h"

#include "effects/effect_maths.h"
#include "effects/scenes.h"
#include "render3d/rasteriser.h"

namespace vexmorine {
namespace {

// The grid runs from -15 to 16 in both directions: 31 cells between 32
// points. Grid coordinates are whole numbers, exact as floats.
constexpr int grid_cells = 31;
constexpr int grid_points = grid_cells + 1;
constexpr float grid_first = -15.0f;

void draw_surface_triangle(Frame& frame, const Camera& camera, Vec3 a, Vec3 b, Vec3 c) {
  draw_triangle(frame, camera, Triangle{{a, b, c}}, 1.0f, 1.0f, 1.0f);
}

// The first factor of the height, cos t + 2: the same for every grid point of
// a frame, so the scene takes it once.
double wave_amplitude(float t) { return static_cast<double>(effects::rounded_cos(t)) + 2.0; }

// wave_height with its first factor given.
float wave_height_of_amplitude(double amplitude, float x, float y, float t) {
  using effects::rounded_cos;
  using effects::rounded_sin;
  const double xd = x;
  const double yd = y;
  const double td = t;
  return static_cast<float>(amplitude * rounded_cos(xd / 4.0 - td) * rounded_sin(yd / 4.0 + td) *
                            rounded_cos(xd / 4.0 + yd / 4.0));
}

// wave_surface_point with the first factor of the height given.
Vec3 surface_point(const CubeTurns& turns, double amplitude, float c, float b, float t) {
  // The offsets 10.005, -10.01 and 0.008 keep the three coordinates of a
  // vertex apart, so the rasteriser never has to separate them.
  const Vec3 grid{static_cast<float>(5.0 * wave_height_of_amplitude(amplitude, c, b, t) + 10.005),
                  static_cast<float>(5.0 * c - 10.01), static_cast<float>(5.0 * b + 0.008)};
  return transform_point(turns.view, transform_point(turns.swing, grid));
}

}  // namespace

float wave_height(float x, float y, float t) { return wave_height_of_amplitude(wave_amplitude(t), x, y, t); }

CubeTurns wave_finale_turns(float t, float beat) {
  CubeTurns turns{};
  turns.scale = static_cast<float>(5.0 * beat + 5.0);
  turns.spin = rotation_matrix(0.0f, 0.0f, effects::rounded_cos(10.0 * t));
  turns.shift = -10.0f;
  turns.swing = rotation_matrix(static_cast<float>(t / 6.0), 0.0f, static_cast<float>(pi / 2.0));
  turns.view = rotation_matrix(-0.5f, 0.0f, 0.0f);
  return turns;
}

Vec3 wave_surface_point(const CubeTurns& turns, float c, float b, float t) {
  return surface_point(turns, wave_amplitude(t), c, b, t);
}

void wave_surface_finale(Frame& frame, const Moment& moment) {
  const float t = moment.show_time;
  interference_background(frame, moment);
  const CubeTurns turns = wave_finale_turns(t, moment.beat_level);
  const Camera camera{scene_light, 100.0f};

  // Every grid point serves up to six triangles; turn each one once.
  Vec3 surface[grid_points][grid_points];
  const double amplitude = wave_amplitude(t);
  for (int row = 0; row < grid_points; ++row) {
    for (int column = 0; column < grid_points; ++column) {
      surface[row][column] = surface_point(turns, amplitude, grid_first + static_cast<float>(column),
                                           grid_first + static_cast<float>(row), t);
    }
  }
  // Rows of b outer, c inner; within a cell the triangle through (c, b + 1)
  // comes before the one through (c + 1, b), which decides ties of depth.
  for (int row = 0; row < grid_cells; ++row) {
    for (int column = 0; column < grid_cells; ++column) {
      const Vec3 corner = surface[row][column];
      const Vec3 across_b = surface[row + 1][column];
      const Vec3 opposite = surface[row + 1][column + 1];
      const Vec3 across_c = surface[row][column + 1];
      draw_surface_triangle(frame, camera, corner, across_b, opposite);
      draw_surface_triangle(frame, camera, corner, across_c, opposite);
    }
  }

  draw_turned_cube(frame, camera, turns, 0.0f, 1.0f, 0.0f);
}

}  // namespace vexmorine
