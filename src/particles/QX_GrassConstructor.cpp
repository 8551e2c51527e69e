/*
 * Grass blades stand at a random x on the bottom edge, and that x is kept as their root. Each
 * blade also gets a random phase and a random horizontal mirror. Each frame a sine of AnimTime,
 * phase and x sets a lean of up to LeanMax degrees. That lean slants the up axis and moves the
 * centre so the blade's base stays on the root.
 */
#include "particles/QX_GrassConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/PictureSize.h"
#include "params/Random.h"
#include "platform/math/Angle.h"

namespace gk {

QX_GrassConstructor::QX_GrassConstructor() {
  recordVersion = 1;
  Timeline().timeMode.SetValue(2);
}

std::unique_ptr<QX_ABObj_Constructor> QX_GrassConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_GrassConstructor(*this));
}

void QX_GrassConstructor::TransferBody(FieldIO& io, uint32_t) {
  io.Float("LeanMax", leanMax);
  TransferSpriteBase(io);
}

uint32_t QX_GrassConstructor::ApplyOpacity(uint32_t colour) const {
  return Timeline().timeMode.value == 1 ? QX_ParticleSystemCtrl::ApplyOpacity(colour) : colour;
}

void QX_GrassConstructor::InitParticle(SpriteParticle& p) {
  p.position.x = RandomRange(BoundLeft(), BoundRight());
  p.position.y = BoundBottom() - p.halfHeight;  // standing on the bottom edge
  p.Root() = p.position.x;
  p.Phase() = RandomUnit() * (kPi / 2);
  p.right = {(Rand15() & 1) ? -1.0f : 1.0f, 0, 0};
}

void QX_GrassConstructor::UpdateParticle(SpriteParticle& p) {
  // x enters as a fraction of the picture width times 2π, so the wave shifts one full cycle across
  // the width and neighbouring blades sway slightly out of step.
  const float g =
      std::sin(animTime + p.Phase() + p.position.x / static_cast<float>(PictureWidth()) * 2 * kPi);
  const float lean = g * leanMax;
  p.up = {1.0f / std::tan(Radians(90.0f - lean)), 1, 0};
  // The blade's edge on the bottom line stays at the root while its tip sways.
  p.position.x = p.Root() - p.up.x * p.halfHeight;
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_GrassConstructor, "QX_GrassConstructor");

}  // namespace gk
