#pragma once
// The picture swelling and shrinking about the centre, in a triangle or a sine wave, between Expand1
// (swelling) and Expand2 (shrinking).
#include "effects/QX_CentralBased.h"

namespace gk {

class QX_ExpandFX : public QX_CentralBased {
 public:
  QX_ExpandFX();
  QX_ExpandFX(const QX_ExpandFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_ExpandFX"; }
  // uint32 Expand1, uint32 Expand2, int32 ExpandMode; the "QX_CentralBased" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_ExpandFX>(*this);
  }

  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The clock, then Expansion = opacity × Swing(wave, Expand1, Expand2); the wave is a sine of the clock
  // (ExpandMode set) or a triangle of the same period, −1 at clock 0.
  void Advance(float t) override;
  // "amplitude" (swelling, shrinking), "center".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;

  UINTSclaleTo<float> Expand1{50, 0.005f, 0.0f};
  UINTSclaleTo<float> Expand2{0, 0.005f, 0.0f};
  MediaParamT<int32_t> ExpandMode{0};
  float Expansion = 0;
};

}  // namespace gk
