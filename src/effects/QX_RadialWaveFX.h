#pragma once
// Circular waves running out of the centre (or into it, when reversed) and pushing the picture
// outward and inward as they pass.
#include "effects/QX_CentralBased.h"

namespace gk {

class QX_RadialWaveFX : public QX_CentralBased {
 public:
  QX_RadialWaveFX();
  QX_RadialWaveFX(const QX_RadialWaveFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_RadialWaveFX"; }
  // Version 2: uint32 Amplitude, Wavelength, RingScale, int32 Reverse; versions 0 and 1: nothing of its
  // own. Then the "QX_CentralBased" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_RadialWaveFX>(*this);
  }

  void LoadEffect(const gfx::TexturePtr& mask) override;
  // "bg_scale_factor", "center", "frequency", "amplitude" (faded with the opacity), "time".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // Drawn with the picture quad through an opaque pass: with a white mask and FXMode 0 it hides the
  // picture.
  bool HidesPicture() const override { return DrawsOpaqueOverPicture(); }

  UINTSclaleTo<float> Amplitude{50, 0.00025f, 0.0f};
  UINTSclaleTo<float> Wavelength{50, 0.0001f, 0.001f};
  UINTSclaleTo<float> RingScale{50, 1.0f, 25.0f};
  MediaParamT<int32_t> Reverse{0};
};

}  // namespace gk
