#pragma once
// An all-over underwater wobble of the picture.
#include "effects/QX_FX_Constructor.h"

namespace gk {

class QX_UnderwaterFX : public QX_FX_Constructor {
 public:
  QX_UnderwaterFX();
  QX_UnderwaterFX(const QX_UnderwaterFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_UnderwaterFX"; }
  // uint32 Amplitude, uint32 Period; the "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_UnderwaterFX>(*this);
  }
  // "frequency", "amplitude", "time".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // Drawn with the picture quad through an opaque pass: with a white mask and FXMode 0 it hides the
  // picture.
  bool HidesPicture() const override { return DrawsOpaqueOverPicture(); }

  UINTSclaleTo<float> Amplitude{50, 0.000125f, 0.0f};
  UINTSclaleTo<float> Period{50, 0.002f, 0.001f};
};

}  // namespace gk
