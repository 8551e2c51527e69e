#pragma once
// Clouds drifting over the sky: a cloud image (or an animated strip of them) scrolled toward the effect's
// Angle inside the brush quad, seen in perspective, thinned by a threshold and thickened by a density,
// and tinted with two colours.
#include "effects/QX_DirectionBased.h"
#include "params/MediaColor.h"
#include "scene/DeviceResources.h"

namespace gk {

class QX_CloudFX : public QX_DirectionBased {
 public:
  QX_CloudFX();
  QX_CloudFX(const QX_CloudFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_CloudFX"; }
  // uint32 CloudColor1, CloudColor2, the CloudImage and CloudImage2 links, uint32 Threshold, Density,
  // the sky perspective (uint32 PerspDepth, PerspHeight, PerspShift, int32 PerspFlip, two uint32); the
  // "QX_DirectionBased" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<QX_CloudFX>(*this); }

  // The cloud frames, our cloud effect, then the 2 × 2 brush grid.
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The grid in the brush's own coordinates (corner 0 (0, 0), corner 1 (0, 1), corner 2 (1, 0),
  // corner 3 (1, 1)), and MaskTexShift, which maps them onto the picture for the mask.
  void UpdateBrushMesh() override;
  // "Scale", "Threshold", "Density", "ColorK1", "ColorK2", "Velocity", "mask_tex_shift",
  // "PX_Transform", "PY_TransformH", "PY_TransformZ", "tex_shift".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  // FXMode 0: the clouds inside the brush quad ("Main"); otherwise the captured scene with the clouds
  // over the whole picture ("MainFX").
  void Render(QX_2D_Light& scene) override;

  MediaColor CloudColor1{0};
  MediaColor CloudColor2{0};
  QX_ImageFileLink CloudImage;
  QX_ImageFileLink CloudImage2;  // stored; drawing does not read it
  UINTSclaleTo<float> Threshold{0, 0.02f, 1.0f};
  UINTSclaleTo<float> Density{0, 0.02f, 0.0f};
  UINTSclaleTo<float> PerspDepth{0, 0.02f, 1.0f};
  UINTSclaleTo<float> PerspHeight{0, 0.25f, 0.0f};
  UINTSclaleTo<float> PerspShift{0, 0.01f, 0.0f};
  MediaParamT<int32_t> PerspFlip{0};
  UINTSclaleTo<float> PerspFifth{0, 0.1f, 1.0f};   // stored and copied; drawing does not read it
  UINTSclaleTo<float> PerspSixth{0, 0.01f, 0.0f};  // stored and copied; drawing does not read it

  TextureSet CloudFrames;
  float MaskTexShift[4] = {1, 0, 1, 0};
};

}  // namespace gk
