#pragma once
// The picture turning about the centre, keeping its aspect; counter-clockwise on the screen, clockwise
// when reversed. The rotation slows down while the object fades (its time runs at the rate of its
// opacity).
#include "effects/QX_CentralBased.h"

namespace gk {

class QX_RotationFX : public QX_CentralBased {
 public:
  QX_RotationFX();
  QX_RotationFX(const QX_RotationFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_RotationFX"; }
  // uint32 Aspect, uint32 AxisAngle, int32 Reverse; the "QX_CentralBased" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_RotationFX>(*this);
  }

  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The clock, then RotationAngle = ±Clock (radians).
  void Advance(float t) override;
  // "coord_transf" (the rotation in picture coordinates, its axes stretched by the aspect along
  // AxisAngle), "offset" (minus the centre), "mix_color".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // The aspect the rotation keeps: the Aspect factor, or the picture's width / height when that is 0.
  float AspectFor(const QX_2D_Light& scene) const;

  UINTSclaleTo<float> Aspect{0, 0.001f, 0.0f};
  MediaParamT<uint32_t> AxisAngle{0};
  MediaParamT<int32_t> Reverse{0};
  float RotationAngle = 0;
};

}  // namespace gk
