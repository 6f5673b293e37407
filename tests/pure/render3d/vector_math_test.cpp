/*
 * Small vector and matrix helpers are checked against values worked by hand or by the standard
 * library: length and dot on integers, normalize (including the zero vector), rotation_matrix
 * turning each axis and one combined matrix, matrix_times_transpose against plain rows, and
 * polar_angle around the circle. Tolerances are exact where the operations match exactly and loose
 * only where values are rounded.
 */
#include "render3d/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexmorine {
namespace {

// Both helpers compare component by component, so a failure names the component that is off.
void expect_vec(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expect_matrix(const Mat3& actual, const float (&expected)[3][3], float tolerance) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(actual.m[i][j], expected[i][j], tolerance) << "element " << i << j;
    }
  }
}

TEST(VectorMath, LengthNormalizeAndDot) {
  // A 3-4-5 triangle gives an exact float length, so no tolerance is needed.
  EXPECT_EQ(vector_length({3, 4, 0}), 5.0f);
  expect_vec(normalize({3, 4, 0}), {0.6f, 0.8f, 0}, 1e-7f);
  // The zero vector normalises to zero rather than NaN.
  const Vec3 zero = normalize({0, 0, 0});
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  // 4 - 10 + 18 = 12.
  EXPECT_EQ(dot({1, 2, 3}, {4, -5, 6}), 12.0f);
}

TEST(VectorMath, RotationMatrixTurnsTheAxesAsDocumented) {
  const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  expect_matrix(rotation_matrix(0, 0, 0), identity, 0);

  const float c = 0.7f;
  // The third argument turns about z: the x axis goes to (cos c, -sin c, 0).
  expect_vec(transform_point(rotation_matrix(0, 0, c), {1, 0, 0}), {std::cos(c), -std::sin(c), 0}, 1e-6f);
  // The first argument turns about x, and the second, below, turns about y; in each case the sine
  // lands with a negative sign.
  expect_vec(transform_point(rotation_matrix(c, 0, 0), {0, 1, 0}), {0, std::cos(c), -std::sin(c)}, 1e-6f);
  expect_vec(transform_point(rotation_matrix(0, c, 0), {1, 0, 0}), {std::cos(c), 0, -std::sin(c)}, 1e-6f);

  const float worked[3][3] = {
      {-0.26694f, 0.61739f, 0.73998f}, {-0.36673f, -0.77515f, 0.51444f}, {0.89121f, -0.13405f, 0.43334f}};
  // The worked values have five decimals, hence the 5e-6 tolerance.
  expect_matrix(rotation_matrix(0.3f, -1.1f, 2.2f), worked, 5e-6f);
}

TEST(VectorMath, MatrixTimesTransposeIsRowsDotRows) {
  const Mat3 identity = rotation_matrix(0, 0, 0);
  const Mat3 a = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  const Mat3 r = rotation_matrix(0.3f, -1.1f, 2.2f);
  expect_matrix(matrix_times_transpose(a, identity), a.m, 0);
  const float r_transposed[3][3] = {
      {r.m[0][0], r.m[1][0], r.m[2][0]}, {r.m[0][1], r.m[1][1], r.m[2][1]}, {r.m[0][2], r.m[1][2], r.m[2][2]}};
  // With identity as the first factor, the result is R transposed.
  expect_matrix(matrix_times_transpose(identity, r), r_transposed, 0);
  // Row i of (points * R^T) is R applied to point i.
  const Mat3 turned = matrix_times_transpose(a, r);
  const Vec3 second = transform_point(r, {4, 5, 6});
  // Exact equality holds because both paths do the same float operations.
  EXPECT_EQ(turned.m[1][0], second.x);
  EXPECT_EQ(turned.m[1][1], second.y);
  EXPECT_EQ(turned.m[1][2], second.z);
}

TEST(VectorMath, PolarAngleCoversQuadrantsAxesAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x0, y0, x1, y1, angle;
  };
  // Angles are measured from +x toward +y and fall in [0, 2 pi); the same point twice, or any NaN
  // coordinate, gives 0; 1.5707964 and 4.712389 are pi / 2 and 3 pi / 2 as floats.
  const Case cases[] = {
      {0, 0, 1, 1, pi / 4},
      {0, 0, -1, 1, 3 * pi / 4},
      {0, 0, -1, -1, 5 * pi / 4},
      {0, 0, 1, -1, 7 * pi / 4},
      {1, 2, 1.5f, 2.5f, pi / 4},
      {0, 0, 0, 2, 1.5707964f},
      {0, 0, 0, -2, 4.712389f},
      {0, 0, 0, 0, 0},
      {0, 0, 5, 0, 0},
      {nan, 0, 1, 1, 0},
      {0, 0, 1, nan, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(polar_angle(c.x0, c.y0, c.x1, c.y1), c.angle, 1e-6f)
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
  // The axis values come from the float pi itself.
  EXPECT_EQ(polar_angle(0, 0, -3, 0), 3.14159274f);
}

}  // namespace
}  // namespace vexmorine
