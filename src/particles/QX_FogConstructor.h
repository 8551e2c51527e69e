#pragma once
// Fog: slow sprites drifting and slowly turning inside the bounds, bouncing off them by their centre,
// their alpha pulsing between AlphaMin and AlphaMax.
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

class QX_FogConstructor : public QX_ParticleSystemCtrl {
 public:
  // AlphaMin 0.2, AlphaMax 1, transparency 50 %.
  QX_FogConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;
  // Large soft sprites: a quarter of the target's resolution where their texels are that magnified.
  uint32_t SoftLayerLimit() const override { return 4; }

  const char16_t* ClassName() const override { return u"QX_FogConstructor"; }
  // float32 SpeedX; float32 SpeedY; the "QX_BaseSpriteProp" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  float speedX = 40;  // largest speed per axis
  float speedY = 40;

 protected:
  QX_FogConstructor(const QX_FogConstructor& other) = default;
};

}  // namespace gk
