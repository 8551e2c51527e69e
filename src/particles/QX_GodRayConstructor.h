#pragma once
// God rays: slanted bands as tall as the picture that drift sideways and pulse; a band that fades out
// starts again at a new place.
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

class QX_GodRayConstructor : public QX_ParticleSystemCtrl {
 public:
  QX_GodRayConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;
  // Large soft sprites: a quarter of the target's resolution where their texels are that magnified.
  uint32_t SoftLayerLimit() const override { return 4; }
  // A band is SizeScale wide and as tall as the picture.
  double SpriteAreaBound() const override;

  const char16_t* ClassName() const override { return u"QX_GodRayConstructor"; }
  // uint32 Angle; the "QX_BaseSpriteProp" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The slant of the bands in degrees; 90 is vertical.
  MediaParamT<uint32_t> angle{80};

 protected:
  QX_GodRayConstructor(const QX_GodRayConstructor& other) = default;
};

}  // namespace gk
