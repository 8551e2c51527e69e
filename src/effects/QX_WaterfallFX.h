#pragma once
// Falling water inside the brush quad: bands of colour streaming along the direction, over a trembling
// noise layer.
#include <vector>

#include "effects/QX_DirectionBased.h"
#include "params/MediaColor.h"

namespace gk {

class QX_WaterfallFX : public QX_DirectionBased {
 public:
  struct Band {
    float shiftX = 0, shiftY = 0, transluency = 0;
  };

  QX_WaterfallFX();
  QX_WaterfallFX(const QX_WaterfallFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_WaterfallFX"; }
  // uint32 BandStrength, BandCount, NoiseAmplitude, the unused value, Threshold, the NoiseMap link,
  // uint32 BandColor, int32 Hidden; the "QX_DirectionBased" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_WaterfallFX>(*this);
  }

  // BandCount bands, the noise texture, the base, then the brush grid.
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // A 3 × 3 grid over the brush quad, corners interpolated bilinearly.
  void UpdateBrushMesh() override;
  // The clock, then the bands (staggered by 1 / BandCount of a period) and the noise drift.
  void Advance(float t) override;
  // "noise_shift", "bump_scale", "noise_amplitude", "base_color", "treshold" ("shift" and
  // "transluency" go per band).
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // The noise layer, then one draw per band, inside the brush quad only. With FXMode set, the captured
  // scene is first put back over the picture as it is.
  void Render(QX_2D_Light& scene) override;

  UINTSclaleTo<float> BandStrength{0, -0.01f, 1.0f};
  MediaParamT<uint32_t> BandCount{0};
  UINTSclaleTo<float> NoiseAmplitude{0, 0.0001f, 0.0f};
  UINTSclaleTo<float> Unused{0, 1.0f, 0.0f};  // stored and written; drawing does not read it
  UINTSclaleTo<float> Threshold{0, -0.001f, 1.0f};
  QX_ImageFileLink NoiseMap;
  MediaColor BandColor{0x00FFFFFF};
  MediaParamT<int32_t> Hidden{0};

  std::vector<Band> Bands;
  gfx::TexturePtr NoiseTexture;
  float NoiseShift[2] = {0, 0};
};

}  // namespace gk
