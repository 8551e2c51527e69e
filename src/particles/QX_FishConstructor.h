#pragma once
// Swimmers and flyers: sprites that wander across the bounds facing the way they travel. A fish turns
// back once wholly past the left or right edge and at once at the top or bottom; a bird never slows
// below seventy percent of its top speeds; a ghost is a fish that fades with its timeline and is
// scattered anew while hidden.
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

class QX_FishConstructor : public QX_ParticleSystemCtrl {
 public:
  QX_FishConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;

  const char16_t* ClassName() const override { return u"QX_FishConstructor"; }
  // float32 SpeedX; float32 SpeedY; the "QX_BaseSpriteProp" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  float speedX = 80;  // largest horizontal speed, pixels per unit of FrameStep
  float speedY = 50;

 protected:
  QX_FishConstructor(const QX_FishConstructor& other) = default;
  // The complete "QX_FishConstructor" record inside a bird's or a ghost's.
  void TransferFishRecord(FieldIO& io);

 private:
  uint32_t fishVersion_ = 1;
};

class QX_BirdConstructor : public QX_FishConstructor {
 public:
  QX_BirdConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void UpdateParticle(SpriteParticle& p) override;

  const char16_t* ClassName() const override { return u"QX_BirdConstructor"; }
  void TransferBody(FieldIO& io, uint32_t version) override { TransferFishRecord(io); }

 protected:
  QX_BirdConstructor(const QX_BirdConstructor& other) = default;
};

class QX_GhostConstructor : public QX_FishConstructor {
 public:
  // Speeds 50 and 50, AlphaSpeed 0.66, transparency 50 %, sizes 1.
  QX_GhostConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;

  const char16_t* ClassName() const override { return u"QX_GhostConstructor"; }
  void TransferBody(FieldIO& io, uint32_t version) override { TransferFishRecord(io); }
  // Older ghosts (version 1) get the timeline ghosts have always had: cycling, no hidden or shown time,
  // 1.5 s fades.
  void AfterRead(uint32_t version) override;

 protected:
  QX_GhostConstructor(const QX_GhostConstructor& other) = default;
};

}  // namespace gk
