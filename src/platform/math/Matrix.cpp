/*
 * Builds 4 x 4 row-major float matrices for row vectors and combines and applies them. Scaling,
 * translation and rotation start from the identity default and set only their own entries. The
 * look-at and orthographic builders produce view and projection matrices that MatrixMultiply can
 * chain. Vec3TransformCoord and Vec3TransformNormal apply a matrix to a point or a direction.
 */
#include "platform/math/Matrix.h"

#include <cmath>

namespace gk {

Matrix MatrixIdentity() {
  // The member initializer of Matrix already holds the identity.
  return Matrix{};
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Row i of a against column j of b, so that p x (a x b) equals (p x a) x b.
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

bool operator==(const Matrix& a, const Matrix& b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Exact float comparison: -0 equals 0, and a NaN entry makes a matrix unequal even to
      // itself.
      if (a.m[i][j] != b.m[i][j]) return false;
    }
  }
  return true;
}

Matrix MatrixScaling(float sx, float sy, float sz) {
  Matrix r;
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  return r;
}

Matrix MatrixTranslation(float x, float y, float z) {
  Matrix r;
  // A point (x, y, z, 1) picks up the fourth row through its w of 1, while a direction with w 0
  // does not.
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix MatrixRotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix r;
  // The y axis becomes row 1, (0, c, s): at 90 degrees y turns to (0, 0, 1).
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Matrix MatrixRotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix r;
  // The x axis becomes (c, 0, -s): at 90 degrees it turns to (0, 0, -1).
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Matrix MatrixRotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix r;
  // The x axis becomes (c, s, 0): at 90 degrees it turns to (0, 1, 0).
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

float Vec3Dot(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Vec3Normalize(const Vector3& v) {
  const float length = std::sqrt(Vec3Dot(v, v));
  // A zero vector returns zero rather than dividing by zero.
  if (length == 0.0f) return {};
  return {v.x / length, v.y / length, v.z / length};
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  const Vector3 zaxis = Vec3Normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
  // When up is parallel to the view direction the cross product is zero, so xaxis and yaxis come
  // out zero. Otherwise yaxis is already unit length, being the cross of two orthogonal unit
  // vectors.
  const Vector3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
  const Vector3 yaxis = Vec3Cross(zaxis, xaxis);
  Matrix r;
  // The axes go into columns, which is the inverse rotation. The fourth row subtracts the eye's
  // projection on each axis, so the eye lands at the origin.
  r.m[0][0] = xaxis.x;
  r.m[0][1] = yaxis.x;
  r.m[0][2] = zaxis.x;
  r.m[1][0] = xaxis.y;
  r.m[1][1] = yaxis.y;
  r.m[1][2] = zaxis.y;
  r.m[2][0] = xaxis.z;
  r.m[2][1] = yaxis.z;
  r.m[2][2] = zaxis.z;
  r.m[3][0] = -Vec3Dot(xaxis, eye);
  r.m[3][1] = -Vec3Dot(yaxis, eye);
  r.m[3][2] = -Vec3Dot(zaxis, eye);
  return r;
}

Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
  Matrix m;
  // With l = 0 and r = 10, x = 0 gives 0 + 10 / -10 = -1 and x = 10 gives 2 - 1 = 1. z = zn gives
  // 0 and z = zf gives 1.
  m.m[0][0] = 2.0f / (r - l);
  m.m[1][1] = 2.0f / (t - b);
  m.m[2][2] = 1.0f / (zf - zn);
  m.m[3][0] = (l + r) / (l - r);
  m.m[3][1] = (t + b) / (b - t);
  m.m[3][2] = zn / (zn - zf);
  return m;
}

Matrix MatrixOrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf) {
  Matrix m = MatrixOrthoOffCenterLH(l, r, b, t, zn, zf);
  // Only the z scale flips sign; the kept offset maps z = -zn to 0 and z = -zf to (zn - zf) / (zn
  // - zf) = 1.
  m.m[2][2] = 1.0f / (zn - zf);
  return m;
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
  const float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  const float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  const float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  const float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  // A zero w returns the undivided coordinates instead of infinities. Affine matrices always give
  // w = 1.
  if (w == 0.0f) return {x, y, z};
  return {x / w, y / w, z / w};
}

Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m) {
  // The fourth row, which holds the translation, is never read.
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

}  // namespace gk
