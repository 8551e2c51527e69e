#pragma once
// Generators that show one picture on a stored quad through their effect: QX_Plant sways its image
// (the sway is the effect's) and grows it from its root while it fades in; QX_StaticAnimation plays
// the frames of its image forwards or backwards.
#include "params/MediaGeometry.h"
#include "particles/generators/QX_StaticGenerator.h"

namespace gk {

class QX_SingleRectGN : public QX_StaticGenerator {
 public:
  QX_SingleRectGN();

  // One batch of one quad, written once.
  void InitRenderData(QX_ParticlesObj& object) override;

  const char16_t* ClassName() const override { return u"QX_SingleRectGN"; }
  // Rect (twelve float32); before version 2 two float32 that are dropped; the "QX_StaticGenerator"
  // record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The quad on the Rect corners (texture coordinates (0, 0), (0, 1), (1, 0), (1, 1) in corner order,
  // mirrored by MirrorH and MirrorV), in Colour1 with Opacity1.
  void WriteRect();

  MediaQuad Rect;

 protected:
  QX_SingleRectGN(const QX_SingleRectGN& other) = default;
  bool AlwaysThroughEffect() const override { return true; }
  void TransferRectRecord(FieldIO& io);

 private:
  uint32_t rectVersion_ = 2;
  float dropped_[2] = {0, 0};  // the two values of version-1 records, written back as they were
};

class QX_Plant : public QX_SingleRectGN {
 public:
  QX_Plant();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;

  const char16_t* ClassName() const override { return u"QX_Plant"; }
  // uint32 SwaySpeed, Frequency, WMagnitude, BMagnitude; the "QX_SingleRectGN" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // "color" for this frame: white, with the timeline's opacity as alpha in TimeMode 1.
  float ColorAlpha() const;

  MediaSpeedParam SwaySpeed{0, 0.02f, 0.0f};
  UINTSclaleTo<float> Frequency{0, 0.1f, 0.0f};
  UINTSclaleTo<float> WMagnitude{0, 0.002f, 0.0f};
  UINTSclaleTo<float> BMagnitude{0, 0.002f, 0.0f};

 protected:
  QX_Plant(const QX_Plant& other) = default;
  int64_t EffectId() const override { return generator_effects::kPlant; }
};

class QX_StaticAnimation : public QX_SingleRectGN {
 public:
  // The effect link is ("common_res.dll", 116).
  QX_StaticAnimation();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // The quad, and the first image's frames for this object alone.
  void InitRenderData(QX_ParticlesObj& object) override;
  // The frame moves on once its duration has passed on AnimSpeed's clock, backwards with Reverse.
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;

  const char16_t* ClassName() const override { return u"QX_StaticAnimation"; }
  // uint32 AnimSpeed; int32 Reverse; the "QX_SingleRectGN" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  uint32_t CurrentFrame() const { return TextureSets.empty() ? 0 : TextureSets[0].frameIndex; }

  MediaSpeedParam AnimSpeed{0, 0.01f, 0.0f};
  MediaParamT<int32_t> Reverse{0};
  float LastSwitch = 0;

 protected:
  QX_StaticAnimation(const QX_StaticAnimation& other) = default;
  int64_t EffectId() const override { return generator_effects::kAnimation; }
};

}  // namespace gk
