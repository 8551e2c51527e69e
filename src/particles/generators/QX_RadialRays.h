#pragma once
// Rays from the emitter point: a fan of bands that turns one way or the other or swings, optionally with
// lengths and gaps from a seeded pattern that stays the same from frame to frame. The timeline shrinks
// them (TimeMode 0) or fades them (TimeMode 1) down to MinFactor.
#include "particles/generators/QX_StaticGenerator.h"

namespace gk {

class QX_RadialRays : public QX_StaticGenerator {
 public:
  // More rays than this are not drawn, whatever RayCount says.
  static constexpr uint32_t kMaxRays = 16384;

  QX_RadialRays();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  void InitRenderData(QX_ParticlesObj& object) override;
  // RayMatrix turns by RotationSpeed's clock (the other way in RotationMode 1, a swing in mode 2).
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;

  const char16_t* ClassName() const override { return u"QX_RadialRays"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The rays of this frame into batch 0.
  void BuildRays(QX_ParticlesObj& object);

  MediaParamT<uint32_t> RayLength{0};
  MediaParamT<uint32_t> RayWidth{0};
  MediaParamT<uint32_t> RayCount{0};
  MediaParamT<int32_t> TextureIndex{0};
  MediaParamT<int32_t> Randomize{0};
  MediaParamT<uint32_t> RaySeed{0};
  UINTSclaleTo<float> Uniformity{0, -0.01f, 1.0f};
  MediaSpeedParam RotationSpeed{0, 0.02f, 0.0f};
  MediaParamT<int32_t> RotationMode{0};
  UINTSclaleTo<float> MinFactor{0, -0.01f, 1.0f};
  UINTSclaleTo<float> SwingAmplitude{0, 0.02f, 0.0f};
  Matrix RayMatrix;

 protected:
  QX_RadialRays(const QX_RadialRays& other) = default;
};

}  // namespace gk
