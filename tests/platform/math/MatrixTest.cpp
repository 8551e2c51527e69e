// Matrix helpers against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/Matrix.h"

namespace gk {
namespace {

void ExpectMatrixNear(const Matrix& actual, const float (&expected)[4][4]) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(actual.m[r][c], expected[r][c], 1e-5f) << "row " << r << " col " << c;
  }
}

void ExpectVectorNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(MatrixTest, ProductAppliesTheLeftMatrixFirst) {
  // Scale by 2, then move by (10, 0, 0): (1, 1, 1) goes to (12, 2, 2).
  const Matrix m = MatrixScaling(2, 2, 2) * MatrixTranslation(10, 0, 0);
  ExpectVectorNear(Vec3TransformCoord({1, 1, 1}, m), {12, 2, 2});
  // The other order: (1, 1, 1) goes to (22, 2, 2).
  ExpectVectorNear(Vec3TransformCoord({1, 1, 1}, MatrixTranslation(10, 0, 0) * MatrixScaling(2, 2, 2)),
                   {22, 2, 2});
  ExpectMatrixNear(m, {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}});
}

TEST(MatrixTest, RotationsTurnAxesAsInALeftHandedSystem) {
  const float quarter = 3.1415927f / 2;
  ExpectVectorNear(Vec3TransformCoord({1, 0, 0}, MatrixRotationZ(quarter)), {0, 1, 0});
  ExpectVectorNear(Vec3TransformCoord({0, 1, 0}, MatrixRotationX(quarter)), {0, 0, 1});
  ExpectVectorNear(Vec3TransformCoord({0, 0, 1}, MatrixRotationY(quarter)), {1, 0, 0});
  ExpectMatrixNear(MatrixRotationZ(quarter), {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(MatrixTest, LookAtFromBehindTheOriginIsAShiftAlongZ) {
  // The scene's view: eye (0, 0, -1) looking at the origin, y up.
  ExpectMatrixNear(MatrixLookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}),
                   {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}});
  // Looking down the x axis from (5, 0, 0): x becomes depth.
  const Matrix side = MatrixLookAtLH({5, 0, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectVectorNear(Vec3TransformCoord({0, 0, 0}, side), {0, 0, 5});
  ExpectVectorNear(Vec3TransformCoord({0, 0, 1}, side), {1, 0, 5});
}

TEST(MatrixTest, OffCentreOrthographicMapsTheBoxToClipSpace) {
  // Target pixels with y downwards: left 0, right 1920, bottom 1080, top 0, z -5000..5000.
  const Matrix lh = MatrixOrthoOffCenterLH(0, 1920, 1080, 0, -5000, 5000);
  ExpectMatrixNear(
      lh, {{2.0f / 1920, 0, 0, 0}, {0, -2.0f / 1080, 0, 0}, {0, 0, 1.0f / 10000, 0}, {-1, 1, 0.5f, 1}});
  ExpectVectorNear(Vec3TransformCoord({0, 0, -5000}, lh), {-1, 1, 0});
  ExpectVectorNear(Vec3TransformCoord({1920, 1080, 5000}, lh), {1, -1, 1});
  // Right-handed: z runs the other way, -near to 0 and -far to 1.
  const Matrix rh = MatrixOrthoOffCenterRH(-1, 1, -1, 1, 1, 3);
  ExpectVectorNear(Vec3TransformCoord({0, 0, -1}, rh), {0, 0, 0});
  ExpectVectorNear(Vec3TransformCoord({1, 1, -3}, rh), {1, 1, 1});
}

TEST(MatrixTest, NormalTransformIgnoresTranslationAndCoordTransformDividesByW) {
  const Matrix m = MatrixScaling(3, 1, 1) * MatrixTranslation(7, 8, 9);
  ExpectVectorNear(Vec3TransformNormal({1, 1, 0}, m), {3, 1, 0});
  Matrix projective;
  projective.m[3][3] = 2;  // w = 2
  ExpectVectorNear(Vec3TransformCoord({4, 6, 8}, projective), {2, 3, 4});
}

TEST(MatrixTest, NormaliseGivesUnitLengthAndLeavesZeroAlone) {
  ExpectVectorNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
  ExpectVectorNear(Vec3Normalize({0, 0, 0}), {0, 0, 0});
}

}  // namespace
}  // namespace gk
