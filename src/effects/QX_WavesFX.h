#pragma once
// Parallel waves along a direction over the picture (the "Wave brush" of the authoring tool).
#include "effects/QX_FX_Constructor.h"

namespace gk {

class QX_WavesFX : public QX_FX_Constructor {
 public:
  QX_WavesFX();
  QX_WavesFX(const QX_WavesFX& other);

  const char16_t* ClassName() const override { return u"QX_WavesFX"; }
  // uint32 Amplitude, uint32 Wavelength, uint32 Angle, int32 Flip; the "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<QX_WavesFX>(*this); }

  // "direction", "direction_n", "frequency", "amplitude" (faded with the timeline), "time".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // Drawn with the picture quad through an opaque pass: with a white mask and FXMode 0 it hides the
  // picture.
  bool HidesPicture() const override { return DrawsOpaqueOverPicture(); }

  UINTSclaleTo<float> Amplitude{50, 0.00025f, 0.0f};
  UINTSclaleTo<float> Wavelength{50, 0.0005f, 0.001f};
  MediaParamT<uint32_t> Angle{0};
  MediaParamT<int32_t> Flip{0};

  // The waves' way (x axis turned by 360° − Angle) and the way they push the picture.
  float Direction[2] = {1, 0};
  float Normal[2] = {0, 1};

 private:
  void UpdateDirection();
  QX_FunLightCtrl2<QX_WavesFX> angleListener_{Angle, &QX_WavesFX::UpdateDirection, *this};
  QX_FunLightCtrl2<QX_WavesFX> flipListener_{Flip, &QX_WavesFX::UpdateDirection, *this};
};

}  // namespace gk
