#pragma once
// Light over the picture. QX_LightFX lights the picture itself, with a glow around its bright parts, by a
// multiplier that pulses smoothly, blinks or flickers. QX_LightFX_II lays a colour over the scene with one
// of four blends (normal, screen, colour dodge, sum), steady, pulsing, blinking or flickering.
#include "effects/QX_FX_Constructor.h"
#include "params/MediaColor.h"

namespace gk {

// How bright a light is at a clock value, 0 to 1: a smooth pulse (mode 0 and any other value below 2),
// a blink (mode 1: on while the pulse is above one half) or a flicker (mode 2 and above).
float LightPulse(int32_t mode, float clock);

class QX_LightFX : public QX_FX_Constructor {
 public:
  QX_LightFX();
  QX_LightFX(const QX_LightFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_LightFX"; }
  // uint32 Intensity, int32 LightMode; the "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<QX_LightFX>(*this); }

  // Our light effect whatever the link names, then the mask.
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // "multiplier": Intensity × the pulse × the object's opacity.
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;

  UINTSclaleTo<float> Intensity{40, 0.01f, 0.0f};
  MediaParamT<int32_t> LightMode{0};
};

class QX_LightFX_II : public QX_FX_Constructor {
 public:
  QX_LightFX_II();
  QX_LightFX_II(const QX_LightFX_II& other) = default;

  const char16_t* ClassName() const override { return u"QX_LightFX_II"; }
  // uint32 Intensity, int32 LightMode, int32 BlendMode, uint32 LightColor; the "QX_FX_Constructor"
  // record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_LightFX_II>(*this);
  }

  // Our light effect, the mask, then a 2 × 2 grid over the brush quad (kept; drawing covers the whole
  // picture).
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // "BlendColor": LightColor with Intensity × the light's brightness × the object's opacity as alpha.
  // The brightness: mode 1 pulses, 2 blinks, 3 flickers; any other mode shines steadily.
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // The technique of a blend mode: "Blend_Normal", "Blend_Screen", "PS_ColorDodge", "Blend_Sum"; null
  // for any other mode, which keeps the technique the light effect last drew a blend with.
  static const char* BlendTechnique(int32_t mode);
  // The colour blended over the whole picture ("Texture1" the scene, "Texture2" the mask).
  void Render(QX_2D_Light& scene) override;

  UINTSclaleTo<float> Intensity{0, 0.01f, 0.0f};
  MediaParamT<int32_t> LightMode{0};
  MediaParamT<int32_t> BlendMode{0};
  MediaColor LightColor{0};
};

}  // namespace gk
