#pragma once
// The sprites of one particle system: the particles in creation order, the sprite array they are written
// into, and the strip clock of strip-animated textures. A listener on the owner's count keeps the array
// as large as the count; AnimatedTexture adds the frames of the system's image.
#include <cstdint>
#include <memory>
#include <vector>

#include "params/MediaParam.h"
#include "particles/SpriteGeometry.h"
#include "particles/SpriteParticle.h"
#include "platform/gfx/Resources.h"

namespace gk {

class QX_ParticleSystemCtrl;
struct TextureSet;

class ParticleGeomArray : public QX_SpriteArrayT {
 public:
  // Registers on the owner's count, which sizes the array at once.
  explicit ParticleGeomArray(QX_ParticleSystemCtrl& owner);
  ~ParticleGeomArray();
  ParticleGeomArray(const ParticleGeomArray&) = delete;
  ParticleGeomArray& operator=(const ParticleGeomArray&) = delete;

  // n = 0 changes nothing. Otherwise the buffers are made for n sprites and missing particles are
  // started; particles beyond n stay alive (updated, never drawn). n is capped at the owner's CountLimit.
  void SetCount(uint32_t n);
  // The owner's clocks and speed clock step to `time`; then every particle moves by one frame.
  void AdvanceSprites(float time);
  // Writes the first count particles into the vertices (nothing while the array does not match the
  // count): corners from Right/HalfWidth and Up/HalfHeight, the colour through the timeline opacity,
  // flips, and the strip frame.
  void FillVertices();
  // How many sprites a draw shows: the owner's ParticleCount, within what the array holds.
  uint32_t DrawCount() const;

  std::vector<SpriteParticle>& Particles() { return particles; }
  const std::vector<SpriteParticle>& Particles() const { return particles; }
  QX_ParticleSystemCtrl& Owner() const { return *owner; }

  // Strip clock.
  uint32_t frameIndex = 0;
  float frameTime = 0;

 private:
  QX_ParticleSystemCtrl* owner;
  std::vector<SpriteParticle> particles;
  std::unique_ptr<QX_FunLightCtrl<uint32_t, ParticleGeomArray>> countListener;
};

// The frames of a system's image: one texture per frame with its duration in units of the owner's speed
// clock. A still image is one frame.
struct AnimatedTexture {
  std::vector<gfx::TexturePtr> textures;
  std::vector<float> durations;
  uint32_t currentFrame = 0;
  float lastSwitch = 0;

  void Assign(const TextureSet& set);
  // Switches to the next frame once the current one's duration has passed; whether it switched.
  bool AdvanceFrame(float clock);
  // The texture of the current frame, or null when the image could not be had.
  gfx::TexturePtr CurrentTexture() const;
};

}  // namespace gk
