/*
 * God-ray bands start at a random x across the bounds. Each is SizeScale wide and half the picture
 * tall, slanted by Angle, with a random alpha. They drift sideways at a speed that may be
 * re-chosen every quarter of AnimTime. Pulse with restart starts a faded band again at a new
 * place.
 */
#include "particles/QX_GodRayConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "params/ParamIO.h"
#include "params/PictureSize.h"
#include "params/Random.h"
#include "platform/math/Angle.h"

namespace gk {

QX_GodRayConstructor::QX_GodRayConstructor() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_GodRayConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_GodRayConstructor(*this));
}

void QX_GodRayConstructor::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "Angle", angle);
  TransferSpriteBase(io);
}

void QX_GodRayConstructor::InitParticle(SpriteParticle& p) {
  p.position.x = RandomRange(BoundLeft(), BoundRight());
  p.position.y = (BoundBottom() - BoundTop()) * 0.5f;
  p.position.z = 0;
  p.velocity = {RandomUnit() * 20.0f - 10.0f, 0, 0};
  p.heading = {};
  p.halfWidth = static_cast<float>(sizeScale.value) * 0.5f;
  p.halfHeight = static_cast<float>(PictureHeight()) * 0.5f;
  const float a = static_cast<float>(angle.value);
  // Angle 80 gives φ = 100°, tan φ ≈ −5.67 and up.x ≈ −0.18, so the band shifts 0.18 in x per unit
  // of y; Angle 90 gives φ = 90° and up.x ≈ 0, a vertical band.
  const float phi = Radians(a < 180.0f ? 180.0f - a : 360.0f - a);
  p.up = {1.0f / std::tan(phi), 1, 0};
  p.alphaFactor = RandomRange(0, 1);
}

void QX_GodRayConstructor::UpdateParticle(SpriteParticle& p) {
  // timeA holds when the last toss happened; each toss has an even chance of picking a new speed.
  if (animTime - p.timeA > 0.25f) {
    p.timeA = animTime;
    if (Rand15() & 1) p.velocity = {RandomRange(-10, 10), 0, 0};
  }
  p.position.x += frameStep * p.velocity.x;
  p.position.y += frameStep * p.velocity.y;
  Pulse(p, true);
  SetParticleColour(p);
}

double QX_GodRayConstructor::SpriteAreaBound() const {
  return static_cast<double>(sizeScale.value) * static_cast<double>(PictureHeight());
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_GodRayConstructor, "QX_GodRayConstructor");

}  // namespace gk
