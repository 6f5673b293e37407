#pragma once
// Vectors, 3 x 3 matrices and the polar angle shared by the rasteriser and the
// effects. Pure, allocation-free, total.
//
// Numbers: components are 32-bit floats; sums and products are carried in
// double and rounded when stored. Sine, cosine and arctangent are the double
// functions of the double value of their argument, rounded to float. pi is the
// float nearest to pi, 3.14159274.

namespace vexmorine {

inline constexpr float pi = 3.14159274f;

struct Vec3 {
  float x, y, z;
};

// Row by row: m[i][j] is row i, column j.
struct Mat3 {
  float m[3][3];
};

// sqrt(x^2 + y^2 + z^2), rounded to float.
float vector_length(Vec3 v);
// v / |v|; a length of exactly 0 is replaced by 0.0001, so 0 stays 0.
Vec3 normalize(Vec3 v);
float dot(Vec3 a, Vec3 b);
// Rz(-c) * Ry(b) * Rx(-a), with each sine and cosine rounded to float.
Mat3 rotation_matrix(float a, float b, float c);
// m * p, p as a column vector.
Vec3 transform_point(const Mat3& m, Vec3 p);
// a * transpose(b): element (i, j) is row i of a dot row j of b.
Mat3 matrix_times_transpose(const Mat3& a, const Mat3& b);
// Angle of (x1, y1) seen from (x0, y0), from 0 up to (not including) 2 pi;
// 0 for coincident points or any argument not a number.
float polar_angle(float x0, float y0, float x1, float y1);

}  // namespace vexmorine
