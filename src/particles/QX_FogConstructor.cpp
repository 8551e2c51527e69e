/*
 * Fog sprites start at a random point in the bounds, with a random velocity of up to SpeedX and
 * SpeedY per axis, a random alpha and a small per-frame turn kept in two block words. Each frame
 * they move, their alpha pulses between AlphaMin and AlphaMax, and any that have left the bounds
 * by their centre are sent back inward. Their axes are then turned and their colour is written.
 */
#include "particles/QX_FogConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/Random.h"

namespace gk {

namespace {
// The fog keeps its per-frame turn as the cosine and sine of a small angle.
float& SpinCos(SpriteParticle& p) {
  return p.block[0];
}
float& SpinSin(SpriteParticle& p) {
  return p.block[1];
}
}  // namespace

QX_FogConstructor::QX_FogConstructor() {
  recordVersion = 1;
  alphaMin = 0.2f;
  alphaMax = 1;
  transparency.SetValue(50);
}

std::unique_ptr<QX_ABObj_Constructor> QX_FogConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_FogConstructor(*this));
}

void QX_FogConstructor::TransferBody(FieldIO& io, uint32_t) {
  io.Float("SpeedX", speedX);
  io.Float("SpeedY", speedY);
  TransferSpriteBase(io);
}

void QX_FogConstructor::InitParticle(SpriteParticle& p) {
  p.position = RandomPointInBounds();
  p.velocity.x = RandomRange(-speedX, speedX);
  p.velocity.y = RandomRange(-speedY, speedY);
  p.alphaFactor = RandomRange(0, 1);
  // RandomUnit() × 0.008 − 0.004: a unit of 0.5 gives no turn, and 0 gives −0.004 radians per
  // frame.
  const float angle = RandomUnit() * 0.008f - 0.004f;
  SpinCos(p) = std::cos(angle);
  SpinSin(p) = std::sin(angle);
}

void QX_FogConstructor::UpdateParticle(SpriteParticle& p) {
  const float s = frameStep;
  p.position.x += s * p.velocity.x;
  p.position.y += s * p.velocity.y;
  p.alphaFactor += s * p.alphaVelocity;
  if (p.alphaFactor < alphaMin) {
    p.alphaFactor = alphaMin;
    p.alphaVelocity = -p.alphaVelocity;
  } else if (p.alphaFactor > alphaMax) {
    p.alphaFactor = alphaMax;
    p.alphaVelocity = -p.alphaVelocity;
  }
  const float x = p.position.x, y = p.position.y;
  // Signs are set, not flipped, so a particle still outside on the next frame keeps heading back
  // in rather than turning away again; for example, y below the bottom forces velocity.y negative.
  if (BoundBottom() < y) p.velocity.y = -std::fabs(p.velocity.y);
  if (BoundTop() > y) p.velocity.y = std::fabs(p.velocity.y);
  if (BoundLeft() > x) p.velocity.x = std::fabs(p.velocity.x);
  if (BoundRight() < x) p.velocity.x = -std::fabs(p.velocity.x);
  // Both axes turn by the same stored cosine and sine every frame, so the spin rate stays fixed
  // for the particle's life.
  p.right = RotateZ(p.right, SpinCos(p), SpinSin(p));
  p.up = RotateZ(p.up, SpinCos(p), SpinSin(p));
  SetParticleColour(p);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_FogConstructor, "QX_FogConstructor");

}  // namespace gk
