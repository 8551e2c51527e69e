#pragma once
// A water surface over the picture: a scrolling bump map, two wave directions, shading and colour.
#include "effects/QX_FX_Constructor.h"
#include "params/MediaColor.h"

namespace gk {

class QX_WaterFX : public QX_FX_Constructor {
 public:
  QX_WaterFX();
  QX_WaterFX(const QX_WaterFX& other);

  const char16_t* ClassName() const override { return u"QX_WaterFX"; }
  // uint32 Ripple, BumpScale, Wave2, Wave1, WaterAngle, Shadows, LightHeight, WaterColor, the BumpMap
  // link; the "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<QX_WaterFX>(*this); }

  // The bump texture, then the base.
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The clock, then the bump transform: the bump scale turned by 4.5 radians per second of effect time.
  void Advance(float t) override;
  // "BampTrans", "P1", "P2", "Time", "Direction1", "Direction2", "Shadows", "Vhalf", "Color".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  void SetTextures(gfx::Effect& effect) const override;

  UINTSclaleTo<float> Ripple{20, 0.0001f, 0.0f};
  UINTSclaleTo<float> BumpScale{20, 0.001f, 0.0f};
  UINTSclaleTo<float> Wave2{20, 0.00025f, 0.0f};
  UINTSclaleTo<float> Wave1{20, 0.0005f, 0.001f};
  MediaParamT<uint32_t> WaterAngle{40};
  UINTSclaleTo<float> Shadows{0, 0.01f, 0.0f};
  UINTSclaleTo<float> LightHeight{0, 0.1f, 0.0f};
  MediaColor WaterColor{0x00FFFFFF};
  QX_ImageFileLink BumpMap{u"common_res.dll", 89};

  float Flow[2] = {0, 0};
  float BumpTransform[4] = {0, 0, 0, 0};
  gfx::TexturePtr BumpTexture;

 private:
  void UpdateFlow();
  QX_FunLightCtrl2<QX_WaterFX> angleListener_{WaterAngle, &QX_WaterFX::UpdateFlow, *this};
};

}  // namespace gk
