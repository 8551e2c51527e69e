#pragma once
// The picture bent to and fro about the centre, like a stem swaying in the wind: swinging between
// Bend1 and Bend2, bending more the further a point lies from the centre; drawn in the brush quad.
#include "effects/QX_CentralBased.h"

namespace gk {

class QX_BendFX : public QX_CentralBased {
 public:
  QX_BendFX();
  QX_BendFX(const QX_BendFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_BendFX"; }
  // uint32 Bend1, Bend2, BendAmount, int32 BendMode; the "QX_CentralBased" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<QX_BendFX>(*this); }

  // Our bend effect, the mask, then a 2 × 2 grid over the brush quad.
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The clock, then BendAngle = Swing(sin Clock, Bend1, Bend2), trembling with noise in BendMode 1.
  void Advance(float t) override;
  // The centred values ("Scale", "Center"), "Angle" (faded with the opacity), "Bend".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // FXMode 0: the brush quad ("Main"); otherwise the whole picture ("MainFX").
  void Render(QX_2D_Light& scene) override;

  UINTSclaleTo<float> Bend1{0, 0.002f, 0.0f};
  UINTSclaleTo<float> Bend2{0, 0.002f, 0.0f};
  UINTSclaleTo<float> BendAmount{0, 0.02f, 0.0f};
  MediaParamT<int32_t> BendMode{0};
  float BendAngle = 0;
};

}  // namespace gk
