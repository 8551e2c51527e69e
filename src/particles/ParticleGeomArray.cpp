/*
 * Keeps a particle system's particles and sprite vertices in step with the owner's count. A
 * listener on that count, applied at construction, drives SetCount, which sizes the buffers and
 * starts new particles. Each frame AdvanceSprites moves the clocks and particles, and FillVertices
 * writes four vertices per particle. AnimatedTexture cycles an image's textures by per-frame
 * durations.
 */
#include "particles/ParticleGeomArray.h"

#include <algorithm>

#include "particles/QX_ParticleSystemCtrl.h"
#include "scene/DeviceResources.h"

namespace gk {

ParticleGeomArray::ParticleGeomArray(QX_ParticleSystemCtrl& owner) : owner(&owner) {
  countListener = std::make_unique<QX_FunLightCtrl<uint32_t, ParticleGeomArray>>(
      owner.count, &ParticleGeomArray::SetCount, *this);
  countListener->Apply();
}

ParticleGeomArray::~ParticleGeomArray() = default;

void ParticleGeomArray::SetCount(uint32_t n) {
  if (n == 0) return;
  // Example: a count of 5000 with a CountLimit of 2000 and a kMaxSprites no lower becomes 2000,
  // and LimitedCount is called.
  n = std::min({n, kMaxSprites, owner->CountLimit()});
  if (n < owner->count.value) owner->LimitedCount();  // says once that the count was cut
  ResizeSprites(n);
  if (particles.size() < n) particles.reserve(n);
  while (particles.size() < n) {
    SpriteParticle& p = particles.emplace_back();
    owner->StartParticle(p);
    owner->InitParticle(p);
  }
}

void ParticleGeomArray::AdvanceSprites(float time) {
  owner->AdvanceClocks(time);
  owner->speed.AdvanceClock(time);
  for (SpriteParticle& p : particles) owner->UpdateParticle(p);
}

uint32_t ParticleGeomArray::DrawCount() const {
  return std::min({owner->ParticleCount(), SpriteCapacity(), static_cast<uint32_t>(particles.size())});
}

void ParticleGeomArray::FillVertices() {
  // The capacity is the count cut to its limit when the count was last set.
  const uint32_t n = std::min(owner->count.value, SpriteCapacity());
  // Each sprite needs a particle; while the particles lag the count, nothing is written.
  if (particles.size() < n) return;
  DX_V::PCT* v = LockVertices();
  if (!v) return;
  const QX_ParticleSystemCtrl& o = *owner;
  const bool flipV = o.flipV.value != 0, flipH = o.flipH.value != 0;
  const float frames = static_cast<float>(o.frameCount == 0 ? 1 : o.frameCount);
  for (uint32_t i = 0; i < n; ++i, v += 4) {
    const SpriteParticle& p = particles[i];
    // a and b are full edge vectors and c is the corner at position minus half of each, so the
    // sprite is centred on position.
    const Vector3 a{p.right.x * 2 * p.halfWidth, p.right.y * 2 * p.halfWidth, p.right.z * 2 * p.halfWidth};
    const Vector3 b{p.up.x * 2 * p.halfHeight, p.up.y * 2 * p.halfHeight, p.up.z * 2 * p.halfHeight};
    const Vector3 c{p.position.x - a.x / 2 - b.x / 2, p.position.y - a.y / 2 - b.y / 2,
                    p.position.z - a.z / 2 - b.z / 2};
    const uint32_t colour = o.ApplyOpacity(p.colour);
    float vA = p.vRange[0], vB = p.vRange[1];
    if (flipV) std::swap(vA, vB);
    float uA = p.uRange[0], uB = p.uRange[1];
    if (flipH) std::swap(uA, uB);
    if (o.stripAnimated) {
      // 1 / FrameRate: a rate of 0 gives an endless frame and the strip stands still.
      if (1.0f / o.frameRate < o.animTime - frameTime) {
        frameIndex = o.NextFrame(frameIndex);
        frameTime = o.animTime;
      } else if (frameTime > o.animTime) {
        frameTime = 0;
      }
      // Example: frame 2 of 4 gives u from 0.5 to 0.75; these replace the particle's own u range,
      // so the flip is applied again.
      uA = static_cast<float>(frameIndex) / frames;
      uB = static_cast<float>(frameIndex + 1) / frames;
      if (flipH) std::swap(uA, uB);
    }
    v[0] = {c.x + b.x, c.y + b.y, c.z + b.z, colour, uA, vB};
    v[1] = {c.x, c.y, c.z, colour, uA, vA};
    v[2] = {c.x + a.x + b.x, c.y + a.y + b.y, c.z + a.z + b.z, colour, uB, vB};
    v[3] = {c.x + a.x, c.y + a.y, c.z + a.z, colour, uB, vA};
  }
  UnlockVertices();
}

void AnimatedTexture::Assign(const TextureSet& set) {
  textures = set.textures;
  durations = set.frameTimes;
  currentFrame = 0;
  lastSwitch = 0;
}

bool AnimatedTexture::AdvanceFrame(float clock) {
  if (durations.empty()) return false;
  if (currentFrame >= durations.size()) currentFrame = 0;
  if (clock - lastSwitch >= durations[currentFrame]) {
    lastSwitch = clock;
    currentFrame = static_cast<uint32_t>((currentFrame + 1) % durations.size());
    return true;
  }
  return false;
}

gfx::TexturePtr AnimatedTexture::CurrentTexture() const {
  if (textures.empty()) return nullptr;
  // Textures and durations can differ in length, so the index is wrapped by the texture count.
  return textures[currentFrame < textures.size() ? currentFrame : currentFrame % textures.size()];
}

}  // namespace gk
