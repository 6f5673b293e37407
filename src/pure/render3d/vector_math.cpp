/*
 * Implements the float vector and 3 x 3 matrix helpers, carrying each sum of products in double
 * and rounding it to float once. rotation_matrix builds the matrix that transform_point applies to
 * a column vector and that matrix_times_transpose combines with another. polar_angle stands apart:
 * it measures the direction of one point from another, quadrant by quadrant.
 */
#include "render3d/vector_math.h"

#include <cmath>

namespace vexmorine {

float vector_length(Vec3 v) {
  // The squares of floats are exact in double, so the only roundings are of the sum, the square
  // root and the final cast.
  const double x = v.x, y = v.y, z = v.z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

Vec3 normalize(Vec3 v) {
  float length = vector_length(v);
  // Only an exactly zero length is replaced, so the zero vector comes back as zero instead of as
  // NaN from 0 / 0.
  if (length == 0.0f) {
    length = 0.0001f;
  }
  return {v.x / length, v.y / length, v.z / length};
}

float dot(Vec3 a, Vec3 b) { return static_cast<float>(double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z); }

Mat3 rotation_matrix(float a, float b, float c) {
  // Each sine and cosine is rounded to float first and then held in double, so the products below
  // multiply float-rounded factors.
  const double sa = static_cast<float>(std::sin(double{a}));
  const double ca = static_cast<float>(std::cos(double{a}));
  const double sb = static_cast<float>(std::sin(double{b}));
  const double cb = static_cast<float>(std::cos(double{b}));
  const double sc = static_cast<float>(std::sin(double{c}));
  const double cc = static_cast<float>(std::cos(double{c}));
  Mat3 r;
  r.m[0][0] = static_cast<float>(cb * cc);
  r.m[0][1] = static_cast<float>(ca * sc - sa * sb * cc);
  r.m[0][2] = static_cast<float>(sa * sc + ca * sb * cc);
  r.m[1][0] = static_cast<float>(-cb * sc);
  r.m[1][1] = static_cast<float>(ca * cc + sa * sb * sc);
  r.m[1][2] = static_cast<float>(sa * cc - ca * sb * sc);
  r.m[2][0] = static_cast<float>(-sb);
  r.m[2][1] = static_cast<float>(-sa * cb);
  r.m[2][2] = static_cast<float>(ca * cb);
  return r;
}

namespace {

// Row `row` of m dot (x, y, z), summed in double and rounded once.
float row_dot(const Mat3& m, int row, float x, float y, float z) {
  return static_cast<float>(double{m.m[row][0]} * x + double{m.m[row][1]} * y + double{m.m[row][2]} * z);
}

}  // namespace

Vec3 transform_point(const Mat3& m, Vec3 p) {
  return {row_dot(m, 0, p.x, p.y, p.z), row_dot(m, 1, p.x, p.y, p.z), row_dot(m, 2, p.x, p.y, p.z)};
}

Mat3 matrix_times_transpose(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Row j of b serves as the column, which yields a times the transpose of b. r is a separate
      // local, so a and b may be the same matrix.
      r.m[i][j] = row_dot(a, i, b.m[j][0], b.m[j][1], b.m[j][2]);
    }
  }
  return r;
}

float polar_angle(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const double half_pi = double{pi} / 2;
  double angle = 0;
  // Each quadrant is mapped onto its own quarter turn. For example, dx = -1 and dy = 1 take the
  // second branch: pi/2 + (pi/2 - atan(1)) = 3 pi / 4.
  if (dx > 0 && dy > 0) {
    angle = std::atan(double{dy} / dx);
  } else if (dx < 0 && dy > 0) {
    angle = half_pi + (half_pi - std::atan(double{dy} / -double{dx}));
  } else if (dx < 0 && dy < 0) {
    angle = std::atan(-double{dy} / -double{dx}) + pi;
  } else if (dx > 0 && dy < 0) {
    // For dx = 1 and dy = -1 this gives (pi/2 - atan(1)) + 3 pi/2 = 7 pi / 4.
    angle = (half_pi - std::atan(-double{dy} / dx)) + 3 * half_pi;
  } else if (dx == 0 && dy > 0) {
    angle = double{pi} * 0.5;
  } else if (dx == 0 && dy < 0) {
    angle = double{pi} * 3 * 0.5;
  } else if (dy == 0 && dx < 0) {
    angle = pi;
  }
  // Every other case (coincident points, the positive first axis, NaN) is 0.
  return static_cast<float>(angle);
}

}  // namespace vexmorine
