#pragma once
// Pattern brushes: a pattern image (or an animated strip of frames) tiled over the picture.
#include <vector>

#include "effects/QX_FX_Constructor.h"

namespace gk {

class QX_PatternBrush : public QX_FX_Constructor {
 public:
  QX_PatternBrush();
  QX_PatternBrush(const QX_PatternBrush& other) = default;

  const char16_t* ClassName() const override { return u"QX_PatternBrush"; }
  // The Pattern link, int32 FlipY, int32 FlipX, uint32 Angle, PatternScale, OffsetX, OffsetY; the
  // "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_PatternBrush>(*this);
  }

  // The base, then the pattern's frames, frame times and size.
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The clock, then the next frame when the current one's time is up.
  void Advance(float t) override;
  // "mix_color", "scale", "offset", "coord_transf" (and the tile counts kx, ky).
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  void SetTextures(gfx::Effect& effect) const override;
  // Draws nothing without a pattern (an effect that took the capture hands the scene on unchanged).
  void Render(QX_2D_Light& scene) override;

  QX_ImageFileLink Pattern;
  MediaParamT<int32_t> FlipY{0};
  MediaParamT<int32_t> FlipX{0};
  MediaParamT<uint32_t> Angle{0};
  UINTSclaleTo<float> PatternScale{100, 0.01f, 0.0f};
  UINTSclaleTo<float> OffsetX{0, -0.01f, 0.0f};
  UINTSclaleTo<float> OffsetY{0, 0.01f, 0.0f};

  // Runtime: the pattern's frames and their times, its size, the frame shown and when it came up.
  std::vector<gfx::TexturePtr> PatternTextures;
  std::vector<float> FrameTimes;
  uint32_t PatternWidth = 0, PatternHeight = 0;
  float PatternAspect = 1.0f;
  uint32_t FrameIndex = 0;
  float LastSwitch = 0;
  // Tiles across the picture, as the last SetParameters worked them out.
  mutable float kx = 0, ky = 0;
};

// The same brush under its second class name: its record is the complete "QX_PatternBrush" record, and
// its copies are plain pattern brushes.
class QX_PatternBrushC : public QX_PatternBrush {
 public:
  QX_PatternBrushC() { recordVersion = 1; }

  const char16_t* ClassName() const override { return u"QX_PatternBrushC"; }
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

 private:
  uint32_t patternRecordVersion_ = 1;
};

}  // namespace gk
