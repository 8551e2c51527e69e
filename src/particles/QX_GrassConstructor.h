#pragma once
// Grass: blades rooted on the bottom edge of the bounds whose tips sway; the root stays where it is.
// By default the blades do not fade with the timeline (only with its TimeMode 1).
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

class QX_GrassConstructor : public QX_ParticleSystemCtrl {
 public:
  // LeanMax 3; the timeline's TimeMode 2.
  QX_GrassConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;
  uint32_t ApplyOpacity(uint32_t colour) const override;

  const char16_t* ClassName() const override { return u"QX_GrassConstructor"; }
  // float32 LeanMax; the "QX_BaseSpriteProp" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  float leanMax = 3;  // the largest lean in degrees

 protected:
  QX_GrassConstructor(const QX_GrassConstructor& other) = default;
};

}  // namespace gk
