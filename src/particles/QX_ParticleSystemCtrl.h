#pragma once
// The base of every sprite particle system kind. A kind starts a particle (InitParticle) and moves it by
// one frame (UpdateParticle); this class supplies what the kinds share: the common start values, the
// size rule, the particle colour, the alpha pulse, the object's bounds in pixels with the edge tests, and
// the render object (a QX_SpriteArrayObj).
#include <cstdint>
#include <memory>

#include "params/FrameLimits.h"
#include "params/QX_BaseSpriteProp.h"
#include "particles/SpriteParticle.h"

namespace gk {

class QX_2D_Light;

class QX_ParticleSystemCtrl : public QX_BaseSpriteProp {
 public:
  QX_ParticleSystemCtrl();
  ~QX_ParticleSystemCtrl() override;

  // Files the version-1 textures (if any) in the current resource table, then builds a
  // QX_SpriteArrayObj around a copy of this constructor.
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  // The same kind with the same settings; every kind defines it.
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override = 0;
  std::unique_ptr<QX_ParticleSystemCtrl> CloneSystem() const;

  // Loads what an effect-drawn system draws with; nothing for plain sprite systems.
  virtual void LoadEffect() {}
  // Called by a glowing object before its particles advance.
  virtual void PreAdvance() {}
  // Called by an effect-drawn object before it draws: sets the effect up.
  virtual void PrepareRender(QX_2D_Light& scene) {}

  // ---- particle operations the kinds share ----
  // The common start values: zeroed per-kind words, the image's aspect, axes, position (100, 100),
  // a random SizeFactor, its size, full texture ranges, AlphaFactor 1, a random sign on AlphaVelocity
  // and its colour. Called before a kind's InitParticle on every new particle.
  void StartParticle(SpriteParticle& p) const;
  // HalfWidth and HalfHeight from SizeFactor, SizeScale and Aspect: the larger side is SizeFactor ×
  // SizeScale and the sprite keeps the image's proportions.
  void SetParticleSize(SpriteParticle& p) const;
  // Colour = Colour with alpha trunc(Opacity × AlphaFactor) (its low 8 bits).
  void SetParticleColour(SpriteParticle& p) const;
  // One step of the alpha pulse between AlphaMin and AlphaMax. With restart, a particle that fades below
  // AlphaMin starts again (InitParticle) and then fades in from AlphaMin.
  void Pulse(SpriteParticle& p, bool restart);
  Vector3 RandomPointInBounds() const;

  float BoundLeft() const;
  float BoundRight() const;
  float BoundTop() const;
  float BoundBottom() const;
  // Wholly past an edge.
  bool PastLeft(const SpriteParticle& p) const;
  bool PastRight(const SpriteParticle& p) const;
  bool PastTop(const SpriteParticle& p) const;
  bool PastBottom(const SpriteParticle& p) const;
  // Reaching over an edge.
  bool OverLeft(const SpriteParticle& p) const;
  bool OverRight(const SpriteParticle& p) const;
  bool OverTop(const SpriteParticle& p) const;
  bool OverBottom(const SpriteParticle& p) const;

  // ---- limits on the work of a frame ----
  // The most particles this object draws: no more than its kind has a use for, and fewer when its
  // sprites are large (CoverageLimit).
  uint32_t CountLimit() const;
  // Count cut to CountLimit (said once on standard error).
  uint32_t LimitedCount() const;
  // The most particles the kind has a use for, whatever their size: one sprite array.
  virtual uint32_t KindCountLimit() const;
  // The largest area one sprite covers, in picture pixels: the square of SizeScale times the largest
  // SizeFactor.
  virtual double SpriteAreaBound() const;
  // Kinds whose sprites all stand on one spot: more than this many only stack the same picture.
  static constexpr uint32_t kStackedSprites = 16;

  // The coarsest resolution, as a fraction of the target's, that the kind's sprites may be drawn at
  // (through a SoftSpriteLayer, and only where the sprites' texels are magnified as much): 1, the
  // target's own, unless the kind's sprites are large and soft.
  virtual uint32_t SoftLayerLimit() const { return 1; }

  // The object time passed to the last Advance.
  float ObjectTime() const { return lastTime; }

  // Height / width of the sprite image, set from the image's frame set when the render object is
  // built (1 until then, or when there is no image).
  float imageAspect = 1.0f;

 protected:
  QX_ParticleSystemCtrl(const QX_ParticleSystemCtrl& other);
  // Version-1 records carry their textures inside themselves: they are filed in the current resource
  // table and the image links point at them.
  void FileVersion1Textures();
  // The complete "QX_BaseSpriteProp" record that follows a kind's own fields.
  void TransferSpriteBase(FieldIO& io);

 private:
  uint32_t baseSpriteVersion_ = 7;
};

}  // namespace gk
