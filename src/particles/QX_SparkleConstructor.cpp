/*
 * Sparkle particles start at a random point in the bounds, with a random alpha and a velocity
 * drawn from −25 to 25 on x and y. Each step they drift by their velocity, pulse, take their
 * colour, and size themselves from their alpha.
 */
#include "particles/QX_SparkleConstructor.h"

#include "document/ClassRegistry.h"
#include "params/Random.h"

namespace gk {

QX_SparkleConstructor::QX_SparkleConstructor() {
  recordVersion = 1;
  flag = true;
}

std::unique_ptr<QX_ABObj_Constructor> QX_SparkleConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_SparkleConstructor(*this));
}

void QX_SparkleConstructor::InitParticle(SpriteParticle& p) {
  p.velocity.x = RandomUnit() * 50.0f - 25.0f;
  p.velocity.y = RandomUnit() * 50.0f - 25.0f;
  p.velocity.z = 0;
  p.heading = {};
  p.position = RandomPointInBounds();
  p.alphaFactor = RandomRange(0, 1);
}

void QX_SparkleConstructor::UpdateParticle(SpriteParticle& p) {
  p.position.x += frameStep * p.velocity.x;
  p.position.y += frameStep * p.velocity.y;
  Pulse(p, true);
  SetParticleColour(p);
  // Full size at full alpha, half size when faded; the image's aspect is not used.
  const float b = p.sizeFactor * static_cast<float>(sizeScale.value) * 0.5f;
  const float a = p.alphaFactor;
  // With b = 10: a = 1 gives halfWidth 10 and halfHeight 5 + 5 = 10; a = 0 gives halfWidth 5 and
  // halfHeight 5.
  p.halfWidth = b * 0.5f + b * 0.5f * a;
  p.halfHeight = a * (p.halfWidth * 0.5f) + b * 0.5f;
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_SparkleConstructor, "QX_SparkleConstructor");

}  // namespace gk
