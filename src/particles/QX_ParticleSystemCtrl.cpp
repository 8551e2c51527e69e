/*
 * Shared work for sprite particle kinds. StartParticle fills the common values, then sets size and
 * colour. Pulse steps the alpha and may call the kind's InitParticle. The bound tests scale the
 * relative bounds by the picture size. The render object is a QX_SpriteArrayObj around a clone,
 * built after version-1 textures are filed; CountLimit caps the particle count by sprite area.
 */
#include "particles/QX_ParticleSystemCtrl.h"

#include <cmath>

#include "document/FieldIO.h"
#include "document/QX_DocResManager.h"
#include "params/PictureSize.h"
#include "params/QX_ABObj.h"
#include "params/Random.h"
#include "params/Truncate.h"
#include "particles/QX_SpriteArrayObj.h"
#include "particles/SpriteGeometry.h"

namespace gk {

QX_ParticleSystemCtrl::QX_ParticleSystemCtrl() = default;
QX_ParticleSystemCtrl::QX_ParticleSystemCtrl(const QX_ParticleSystemCtrl& other) = default;
QX_ParticleSystemCtrl::~QX_ParticleSystemCtrl() = default;

std::unique_ptr<QX_ParticleSystemCtrl> QX_ParticleSystemCtrl::CloneSystem() const {
  std::unique_ptr<QX_ABObj_Constructor> copy = Clone();
  // Clone yields the base constructor type; if the copy is not a particle system the result is
  // null and the copy is freed with it.
  auto* system = dynamic_cast<QX_ParticleSystemCtrl*>(copy.get());
  if (!system) return nullptr;
  copy.release();
  return std::unique_ptr<QX_ParticleSystemCtrl>(system);
}

void QX_ParticleSystemCtrl::FileVersion1Textures() {
  QX_DocResManager* manager = QX_DocResManager::Current();
  // Without a current resource table the embedded textures are left as they are.
  if (!HasVersion1Textures() || !manager) return;
  AdoptVersion1Textures(
      [manager](const std::vector<ResourceRecord>& records, const std::vector<float>& times) {
        return manager->AdoptRecords(records, times);
      });
}

uint32_t QX_ParticleSystemCtrl::KindCountLimit() const {
  return QX_SpriteArrayT::kMaxSprites;
}

double QX_ParticleSystemCtrl::SpriteAreaBound() const {
  const double side =
      static_cast<double>(sizeScale.value) * std::fmax(std::fabs(sizeMin), std::fabs(sizeMax));
  return side * side;
}

uint32_t QX_ParticleSystemCtrl::CountLimit() const {
  return CoverageLimit(SpriteAreaBound(), KindCountLimit());
}

uint32_t QX_ParticleSystemCtrl::LimitedCount() const {
  return Limited(*this, "Count", count.value, CountLimit());
}

std::unique_ptr<QX_ABObj> QX_ParticleSystemCtrl::CreateRenderObject() {
  FileVersion1Textures();
  return std::make_unique<QX_SpriteArrayObj>(CloneSystem());
}

void QX_ParticleSystemCtrl::TransferSpriteBase(FieldIO& io) {
  TransferRecord(io, "base", u"QX_BaseSpriteProp", baseSpriteVersion_,
                 [&](uint32_t v) { QX_BaseSpriteProp::TransferBody(io, v); });
}

void QX_ParticleSystemCtrl::StartParticle(SpriteParticle& p) const {
  p.heading = {};
  p.velocity = {};
  p.sizeFactor = 0;
  p.aspect = imageAspect;
  // One frame of a strip is frameCount times taller relative to its width than the whole strip;
  // for example, strip aspect 0.25 with 4 frames gives 1.
  if (stripAnimated) p.aspect *= static_cast<float>(frameCount);
  p.right = {1, 0, 0};
  p.up = {0, 1, 0};
  p.position = {100, 100, 0};
  p.sizeFactor = RandomRange(sizeMin, sizeMax);
  SetParticleSize(p);
  p.vRange[0] = 0, p.vRange[1] = 1;
  p.uRange[0] = 0, p.uRange[1] = 1;
  p.timeA = p.timeB = 0;
  p.reEntered = 0;
  p.delayUntil = p.delayClock = 0;
  p.waiting = 0;
  p.boundSide = -1;
  p.alphaFactor = 1;
  // Half of the particles, at random, start fading out and half start fading in.
  p.alphaVelocity = (Rand15() & 1) ? -alphaSpeed : alphaSpeed;
  SetParticleColour(p);
}

void QX_ParticleSystemCtrl::SetParticleSize(SpriteParticle& p) const {
  const float s = p.sizeFactor * static_cast<float>(sizeScale.value);
  // For size 100, aspect 0.5 gives halfWidth 50 and halfHeight 25, and aspect 2 gives halfHeight
  // 50 and halfWidth 25.
  if (p.aspect < 1) {
    p.halfWidth = s * 0.5f;
    p.halfHeight = s * 0.5f * p.aspect;
  } else {
    p.halfHeight = s * 0.5f;
    p.halfWidth = s * 0.5f / p.aspect;
  }
}

void QX_ParticleSystemCtrl::SetParticleColour(SpriteParticle& p) const {
  // For example, Opacity 200 with AlphaFactor 0.5 gives alpha 100.
  const uint32_t alpha = TruncLowByte(static_cast<float>(Opacity()) * p.alphaFactor);
  p.colour = VertexColor(colour.value, alpha);
}

void QX_ParticleSystemCtrl::Pulse(SpriteParticle& p, bool restart) {
  p.alphaFactor += frameStep * p.alphaVelocity;
  if (p.alphaFactor < alphaMin) {
    // The clamp and reversal below run after InitParticle, so a restarted particle enters at
    // AlphaMin and fades in.
    if (restart) InitParticle(p);
    p.alphaFactor = alphaMin;
    p.alphaVelocity = -p.alphaVelocity;
  } else if (p.alphaFactor > alphaMax) {
    p.alphaFactor = alphaMax;
    p.alphaVelocity = -p.alphaVelocity;
  }
}

Vector3 QX_ParticleSystemCtrl::RandomPointInBounds() const {
  const float x = RandomRange(BoundLeft(), BoundRight());
  const float y = RandomRange(BoundTop(), BoundBottom());
  return {x, y, 0};
}

float QX_ParticleSystemCtrl::BoundLeft() const {
  return relLeft * static_cast<float>(PictureWidth());
}
float QX_ParticleSystemCtrl::BoundRight() const {
  return relRight * static_cast<float>(PictureWidth());
}
float QX_ParticleSystemCtrl::BoundTop() const {
  return relTop * static_cast<float>(PictureHeight());
}
float QX_ParticleSystemCtrl::BoundBottom() const {
  return relBottom * static_cast<float>(PictureHeight());
}

bool QX_ParticleSystemCtrl::PastLeft(const SpriteParticle& p) const {
  // Past tests add the absolute half size, so the whole sprite must be beyond the edge: with left
  // 0 and halfWidth 50, x −60 is past, while x −40 is only over.
  return BoundLeft() > p.position.x + std::fabs(p.halfWidth);
}
bool QX_ParticleSystemCtrl::PastRight(const SpriteParticle& p) const {
  return BoundRight() < p.position.x - std::fabs(p.halfWidth);
}
bool QX_ParticleSystemCtrl::PastTop(const SpriteParticle& p) const {
  return BoundTop() > p.position.y + std::fabs(p.halfHeight);
}
bool QX_ParticleSystemCtrl::PastBottom(const SpriteParticle& p) const {
  return BoundBottom() < p.position.y - std::fabs(p.halfHeight);
}
bool QX_ParticleSystemCtrl::OverLeft(const SpriteParticle& p) const {
  return BoundLeft() > p.position.x - p.halfWidth;
}
bool QX_ParticleSystemCtrl::OverRight(const SpriteParticle& p) const {
  return BoundRight() < p.position.x + p.halfWidth;
}
bool QX_ParticleSystemCtrl::OverTop(const SpriteParticle& p) const {
  return BoundTop() > p.position.y - p.halfHeight;
}
bool QX_ParticleSystemCtrl::OverBottom(const SpriteParticle& p) const {
  return BoundBottom() < p.position.y + p.halfHeight;
}

}  // namespace gk
