#pragma once
// Matrix helpers in the row-vector convention: a point is a row on the left of the matrix, p' = p x M, so
// in A x B the transform A applies first. Matrices are 4 x 4 floats stored row-major (m[row][column]),
// translation in the fourth row. Exactly the helpers the scene code uses.
#include <cstdint>

namespace gk {

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};  // identity

  float& operator()(int row, int column) { return m[row][column]; }
  float operator()(int row, int column) const { return m[row][column]; }
  const float* Data() const { return &m[0][0]; }
};

Matrix MatrixIdentity();
// a x b: a applies first.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
inline Matrix operator*(const Matrix& a, const Matrix& b) {
  return MatrixMultiply(a, b);
}
bool operator==(const Matrix& a, const Matrix& b);

Matrix MatrixScaling(float sx, float sy, float sz);
Matrix MatrixTranslation(float x, float y, float z);
// Rotations by an angle in radians, counter-clockwise looking from the positive axis toward the origin in a
// left-handed system.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// Left-handed view from eye toward at, with the given up direction.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
// Off-centre orthographic projections of the box [l, r] x [b, t] x [zn, zf] to x, y in [-1, 1], z in [0, 1].
Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);
Matrix MatrixOrthoOffCenterRH(float l, float r, float b, float t, float zn, float zf);

Vector3 Vec3Normalize(const Vector3& v);  // the zero vector stays zero
float Vec3Dot(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
// (x, y, z, 1) x M, divided by the resulting w.
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) x M: directions, no translation.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);

}  // namespace gk
