#include "render3d/rasteriser.h"

#include <algorithm>

namespace vexmorine {

namespace {

// value clamped to 0..upper, then truncated toward zero. NaN (a vertex from
// a non-finite transform) gives 0, as no conversion of NaN to int is defined.
int clamp_to_cells(double value, int upper) {
  if (!(value >= 0)) {
    return 0;
  }
  return static_cast<int>(std::min(value, static_cast<double>(upper)));
}

}  // namespace

Triangle separate_coordinates(Triangle triangle) {
  for (Vec3& v : triangle.vertex) {
    if (v.y == v.x) {
      v.y = static_cast<float>(double{v.y} + 0.001);
    }
    if (v.z == v.x) {
      v.z = static_cast<float>(double{v.z} + 0.002);
    }
  }
  return triangle;
}

void draw_triangle(Frame& frame, const Camera& camera, const Triangle& triangle, float r, float g, float b) {
  const Triangle separated = separate_coordinates(triangle);
  const Vec3 v0 = separated.vertex[0];
  const Vec3 v1 = separated.vertex[1];
  const Vec3 v2 = separated.vertex[2];

  // Face normal n = (v1 - v0) x (v2 - v0).
  const Vec3 e1 = {v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
  const Vec3 e2 = {v2.x - v0.x, v2.y - v0.y, v2.z - v0.z};
  const Vec3 normal = normalize({
      static_cast<float>(double{e1.y} * e2.z - double{e1.z} * e2.y),
      static_cast<float>(double{e1.z} * e2.x - double{e1.x} * e2.z),
      static_cast<float>(double{e1.x} * e2.y - double{e1.y} * e2.x),
  });

  // Linear perspective: scale (z + f) / f about the screen centre.
  const double f = camera.focal_length;
  const float s0 = static_cast<float>((v0.z + f) / f);
  const float s1 = static_cast<float>((v1.z + f) / f);
  const float s2 = static_cast<float>((v2.z + f) / f);
  float x0 = static_cast<float>(double{v0.x} * s0);
  const float y0 = static_cast<float>(double{v0.y} * s0);
  const float x1 = static_cast<float>(double{v1.x} * s1);
  const float y1 = static_cast<float>(double{v1.y} * s1);
  const float x2 = static_cast<float>(double{v2.x} * s2);
  const float y2 = static_cast<float>(double{v2.y} * s2);

  // Barycentric weights (w0, w1, w2) of a cell centre p = (px, py), scaled
  // to sum to 100, solve
  //   w0 + w1 + w2 = 100,  w0 x0 + w1 x1 + w2 x2 = 100 px,  w0 y0 + w1 y1 + w2 y2 = 100 py
  // by elimination, with the per-triangle terms
  //   a = x0 y1 - x1 y0,  bb = x2 y0 - y2 x0,  d = (x0 - x2) a + (x0 - x1) bb
  // and per cell e = py x0 - y0 px:
  //   w2 = 100 ((x1 - x0) e + (x0 - px) a) / d
  //   w1 = (bb w2 + 100 e) / a
  //   w0 = (100 px - x1 w1 - x2 w2) / x0
  // The guards keep degenerate triangles finite.
  if (x0 == 0.0f) {
    x0 = 0.0001f;
  }
  float a = static_cast<float>(double{x0} * y1 - double{x1} * y0);
  const float bb = static_cast<float>(double{x2} * y0 - double{y2} * x0);
  float d = static_cast<float>((double{x0} - x2) * a + (double{x0} - x1) * bb);
  if (d == 0.0f) {
    d = 0.0001f;
  }
  if (a == 0.0f) {
    a = 0.0001f;
  }

  // The bounding box in cells, clamped to the canvas.
  const int c0 = clamp_to_cells(double{std::min({x0, x1, x2})} + raster_centre_column, raster_last_column);
  const int c1 = clamp_to_cells(double{std::max({x0, x1, x2})} + raster_centre_column, raster_last_column);
  const int k0 = clamp_to_cells(double{std::min({y0, y1, y2})} + raster_centre_row, raster_last_row);
  const int k1 = clamp_to_cells(double{std::max({y0, y1, y2})} + raster_centre_row, raster_last_row);

  const double x1_minus_x0 = double{x1} - x0;
  for (int i = c0; i <= c1; ++i) {
    const double px = i - raster_centre_column;
    // The column's share of each weight, the same double products as per cell.
    const double y0_px = y0 * px;
    const double x0_minus_px_a = (x0 - px) * a;
    const double hundred_px = 100 * px;
    for (int k = k0; k <= k1; ++k) {
      const double py = k - raster_centre_row;
      const float e = static_cast<float>(py * x0 - y0_px);
      // Each weight is tested as soon as it is known: most visited cells lie
      // outside.
      const float w2 = static_cast<float>((x1_minus_x0 * e + x0_minus_px_a) * 100 / d);
      if (!(w2 >= 0 && w2 <= 100)) {
        continue;
      }
      const float w1 = static_cast<float>((double{bb} * w2 + 100.0 * e) / a);
      if (!(w1 >= 0 && w1 <= 100)) {
        continue;
      }
      const float w0 = static_cast<float>(-((double{x1} * w1 + double{x2} * w2) - hundred_px) / x0);
      if (!(w0 >= 0 && w0 <= 100)) {
        continue;
      }
      // Depth interpolated with the screen weights: z = (w0 z0 + w1 z1 + w2 z2) / 100.
      const float z = static_cast<float>((double{w2} * v2.z + double{w1} * v1.z + double{w0} * v0.z) / 100);
      const int row = raster_last_row - k;
      if (!(z >= frame.depth_buffer[i][row])) {
        continue;
      }
      // Surface point from the unprojected vertices; two-sided light.
      const float surface_x = static_cast<float>((double{w0} * v0.x + double{w1} * v1.x + double{w2} * v2.x) / 100);
      const float surface_y = static_cast<float>((double{w0} * v0.y + double{w1} * v1.y + double{w2} * v2.y) / 100);
      const Vec3 to_light = normalize(
          {camera.light_position.x - surface_x, camera.light_position.y - surface_y, camera.light_position.z - z});
      const double cosine = dot(to_light, normal);
      const double intensity = static_cast<float>(cosine * cosine);  // cos^2: either side lit alike
      frame.depth_buffer[i][row] = z;
      frame.canvas[i][row] = {static_cast<float>(intensity * r), static_cast<float>(intensity * g),
                              static_cast<float>(intensity * b)};
    }
  }
}

}  // namespace vexmorine
