#pragma once
// Smoke: puffs emitted from the emitter point at a rate that follows the timeline's opacity; each puff
// drifts with the wind, grows from half to one and a half times PuffSize, fades in, fades out and spins.
#include "particles/generators/QX_StaticGenerator.h"

namespace gk {

class QX_Smoke : public QX_ParticleOriginGenerator {
 public:
  QX_Smoke();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // One batch, then five seconds of history.
  void InitRenderData(QX_ParticlesObj& object) override;
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  // The puffs with the first image, through the effect when the link names one.
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;
  EmitterParticle NewPuff() override;

  const char16_t* ClassName() const override { return u"QX_Smoke"; }
  // uint32 Wind; then the origin values.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Pixels per second² along x: 2 × value − 100.
  UINTSclaleTo<float> Wind{0, 2.0f, -100.0f};

 protected:
  QX_Smoke(const QX_Smoke& other) = default;
  int64_t EffectId() const override { return generator_effects::kSmoke; }
  // Every puff into batch 0.
  void WritePuffs(QX_ParticlesObj& object);
};

}  // namespace gk
