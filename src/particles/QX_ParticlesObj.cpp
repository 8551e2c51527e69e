/*
 * Holds a particle generator's sprite batches and passes rendering, advancing and the
 * scene-texture query to that generator, which is found by casting the owner. When the owner is
 * not a ParticleGenerator, those calls do nothing. The generator sizes a batch with EnsureBatch,
 * then writes its vertices between LockBatch and UnlockBatch; counts[i] records how many sprites
 * of batch i to draw.
 */
#include "particles/QX_ParticlesObj.h"

#include <algorithm>

#include "params/QX_ViewObjCtrl.h"

namespace gk {

QX_ParticlesObj::QX_ParticlesObj(std::unique_ptr<QX_ABObj_Constructor> owner)
    : QX_ABObj(std::move(owner)), generator(dynamic_cast<ParticleGenerator*>(owner_.get())) {
  if (generator) generator->InitRenderData(*this);
}

QX_ParticlesObj::~QX_ParticlesObj() = default;

void QX_ParticlesObj::Render(QX_2D_Light& scene) {
  if (generator) generator->RenderParticles(scene, *this);
}

bool QX_ParticlesObj::NeedsSceneTexture() const {
  return generator && generator->GeneratorNeedsSceneTexture();
}

bool QX_ParticlesObj::HitTest(float x, float y) const {
  // Hit testing goes through the owner as a QX_ViewObjCtrl rather than through the generator; it
  // is false when the owner is not one.
  const auto* placed = dynamic_cast<const QX_ViewObjCtrl*>(owner_.get());
  return placed && placed->HitTest(x, y);
}

void QX_ParticlesObj::Advance(float time) {
  if (generator) generator->AdvanceParticles(time, *this);
}

void QX_ParticlesObj::EnsureBatch(uint32_t i, uint32_t n) {
  if (i >= batches.size()) return;
  // counts is grown with zeros to match batches, so counts[i] below is always in range.
  if (counts.size() < batches.size()) counts.resize(batches.size(), 0);
  n = std::min(n, QX_SpriteArrayT::kMaxSprites);
  // Each sprite is two triangles: n = 10 needs 20 triangles. The array is resized only when it is
  // smaller, and never shrinks.
  if (batches[i].TriangleCount() < 2 * n) batches[i].ResizeSprites(n);
  counts[i] = n;
}

DX_V::PCT* QX_ParticlesObj::LockBatch(uint32_t i) {
  return i < batches.size() ? batches[i].LockVertices() : nullptr;
}

void QX_ParticlesObj::UnlockBatch(uint32_t i) {
  if (i < batches.size()) batches[i].UnlockVertices();
}

}  // namespace gk
