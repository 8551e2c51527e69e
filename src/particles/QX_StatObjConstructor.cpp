/*
 * Implements the placed sprites. The static object sits at ObjectRect's centre turned by Rotation;
 * InitParticle writes the turned sprite's bounding box back into ObjectRect, which BoundsQuad and
 * HitTest then use. The flower reuses the rotation matrix made in InitParticle to shear its up
 * vector each step, and the discharge picks a random strip frame. Each derived kind's record holds
 * the static object's record, which holds the sprite base record.
 */
#include "particles/QX_StatObjConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "platform/math/Angle.h"

namespace gk {

QX_StatObjConstructor::QX_StatObjConstructor() {
  recordVersion = 2;
}

std::unique_ptr<QX_ABObj_Constructor> QX_StatObjConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_StatObjConstructor(*this));
}

void QX_StatObjConstructor::TransferBody(FieldIO& io, uint32_t version) {
  objectRect.Transfer(io, "ObjectRect");
  TransferValue(io, "Rotation", rotation);
  if (version < 2) {
    // When writing a version-1 record, the current flips are copied in first so the ints written
    // match the parameters; when reading, they are copied out after.
    if (!io.Reading()) oldFlipV_ = flipV.value, oldFlipH_ = flipH.value;
    io.Int("FlipV", oldFlipV_);
    io.Int("FlipH", oldFlipH_);
    if (io.Reading()) flipV.value = oldFlipV_, flipH.value = oldFlipH_;
  }
  TransferSpriteBase(io);
}

void QX_StatObjConstructor::TransferStatRecord(FieldIO& io) {
  // The qualified call keeps a derived kind's TransferBody from being entered again for the inner
  // record.
  TransferRecord(io, "base", u"QX_StatObjConstructor", statVersion_,
                 [&](uint32_t v) { QX_StatObjConstructor::TransferBody(io, v); });
}

void QX_StatObjConstructor::InitParticle(SpriteParticle& p) {
  p.position.x = static_cast<float>(objectRect.centreX.value);
  p.position.y = static_cast<float>(objectRect.centreY.value);
  SetParticleSize(p);
  SetParticleColour(p);
  // rotationMatrix is kept for QX_FlowerConstructor::UpdateParticle, which needs InitParticle to
  // have run first.
  rotationMatrix = MatrixRotationZ(Radians(-static_cast<float>(rotation.value)));
  p.right = Vec3TransformNormal({1, 0, 0}, rotationMatrix);
  p.up = Vec3TransformNormal({0, 1, 0}, rotationMatrix);
  // These are the half-extents of the turned box. At rotation 0, right = (1,0) and up = (0,1), so
  // a 40 × 20 sprite centred at (100, 50) gives left 80, right 120, top 40 and bottom 60.
  const float ax = std::fabs(p.right.x * p.halfWidth);
  const float bx = std::fabs(p.up.x * p.halfHeight);
  const float ay = std::fabs(p.up.y * p.halfHeight);
  const float by = std::fabs(p.right.y * p.halfWidth);
  // A non-finite value becomes 0; other values are clamped to ±2e9 and truncated toward zero, so
  // the int32 conversion cannot overflow.
  auto whole = [](float v) {
    return std::isfinite(v) ? static_cast<int32_t>(std::trunc(std::fmax(std::fmin(v, 2e9f), -2e9f))) : 0;
  };
  objectRect.left.SetValue(whole(p.position.x - ax - bx));
  objectRect.right.SetValue(whole(bx + (ax + p.position.x)));
  objectRect.top.SetValue(whole(p.position.y - ay - by));
  objectRect.bottom.SetValue(whole(by + (ay + p.position.y)));
}

void QX_StatObjConstructor::BoundsQuad(std::array<Vector3, 4>& out) const {
  const auto l = static_cast<float>(objectRect.left.value), r = static_cast<float>(objectRect.right.value);
  const auto t = static_cast<float>(objectRect.top.value), b = static_cast<float>(objectRect.bottom.value);
  out = {Vector3{l, b, 0}, Vector3{l, t, 0}, Vector3{r, b, 0}, Vector3{r, t, 0}};
}

bool QX_StatObjConstructor::HitTest(float x, float y) const {
  return static_cast<float>(objectRect.left.value) <= x && x <= static_cast<float>(objectRect.right.value) &&
         static_cast<float>(objectRect.top.value) <= y && y <= static_cast<float>(objectRect.bottom.value);
}

QX_FlowerConstructor::QX_FlowerConstructor() {
  recordVersion = 1;
  Timeline().timeMode.SetValue(2);
}

std::unique_ptr<QX_ABObj_Constructor> QX_FlowerConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_FlowerConstructor(*this));
}

void QX_FlowerConstructor::TransferBody(FieldIO& io, uint32_t) {
  io.Float("LeanMax", leanMax);
  TransferStatRecord(io);
}

void QX_FlowerConstructor::UpdateParticle(SpriteParticle& p) {
  // A lean of a right angle or more would lay the sprite flat: keep it short of that.
  const float theta = std::fmax(std::fmin(std::sin(speed.time) * leanMax, 89.0f), -89.0f);
  const float c = Radians(180.0f - (theta + 90.0f));
  const float k = 1.0f / std::tan(c);
  // Adding k times the unturned right direction to up shears the sprite sideways along its own
  // turned axes.
  p.up = Vec3TransformNormal({k, 1, 0}, rotationMatrix);
  // The centre is moved by −k·halfHeight along right, against the shear of up, so one end of the
  // sprite stays fixed while the other sways.
  p.position.x = static_cast<float>(objectRect.centreX.value) - p.right.x * p.halfHeight * k;
  p.position.y = static_cast<float>(objectRect.centreY.value) - k * (p.halfHeight * p.right.y);
}

uint32_t QX_FlowerConstructor::ApplyOpacity(uint32_t colour) const {
  return Timeline().timeMode.value == 1 ? QX_StatObjConstructor::ApplyOpacity(colour) : colour;
}

QX_DischargeConstructor::QX_DischargeConstructor() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_DischargeConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_DischargeConstructor(*this));
}

uint32_t QX_DischargeConstructor::NextFrame(uint32_t frame) const {
  // With fewer than two frames there is no other frame to jump to.
  if (frameCount < 2) return 0;
  uint32_t next = 0;
  do {
    // Rand15 modulo frameCount is drawn again until it differs from the current frame.
    next = static_cast<uint32_t>(Rand15()) % frameCount;
  } while (next == frame);
  return next;
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_StatObjConstructor, "QX_StatObjConstructor");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_FlowerConstructor, "QX_FlowerConstructor");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_DischargeConstructor, "QX_DischargeConstructor");

}  // namespace gk
