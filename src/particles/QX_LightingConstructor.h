#pragma once
// Lighting: flashes that appear at random places inside the bounds, flicker and fade, then wait a
// random hidden duration of the timeline before the next one. Flashes ignore the timeline's opacity.
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

class QX_LightingConstructor : public QX_ParticleSystemCtrl {
 public:
  // Additive; its timeline cycles (Mode 1, TimeMode 0) with hidden durations of 1 to 5 s.
  QX_LightingConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;
  uint32_t ApplyOpacity(uint32_t colour) const override { return colour; }

  const char16_t* ClassName() const override { return u"QX_LightingConstructor"; }
  void TransferBody(FieldIO& io, uint32_t version) override { TransferSpriteBase(io); }

  // Per flash: Mark (a time stamp) and Wait (seconds before the next flash).
  static float& Mark(SpriteParticle& p) { return p.timeA; }
  static float& Wait(SpriteParticle& p) { return p.timeB; }

 protected:
  QX_LightingConstructor(const QX_LightingConstructor& other) = default;
};

}  // namespace gk
