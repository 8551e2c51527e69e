#pragma once
// Fireworks: shells launched from the emitter point in random directions, each leaving a trail of sparks
// that drift, grow and fade. Shells and sparks are drawn twice, a core layer and a larger glow layer,
// into the mask pair and laid over the scene as light.
#include "particles/generators/QX_StaticGenerator.h"

namespace gk {

// A vector of length n in a random direction: (n cos a cos b, n sin a, -n cos a sin b) with a and b
// drawn from 0 to 360 degrees.
Vector3 RandomVector(float n);

class QX_Firework : public QX_ParticleOriginGenerator {
 public:
  // More shells and sparks than this are never alive at once.
  static constexpr size_t kMaxShells = 4096;
  static constexpr size_t kMaxSparks = 16384;

  QX_Firework();

  void InitRenderData(QX_ParticlesObj& object) override;
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;
  // Gives a shell its life L and its flight.
  virtual void LaunchShell(ProcessParticle& shell, float lifetime) = 0;

  // Shells and sparks move; trails are laid; shells are launched.
  void AdvanceFirework(float dt);
  // Both layers of every shell and spark into the two batches.
  void WriteFirework(QX_ParticlesObj& object);
  std::list<ProcessParticle>& Shells() { return SourcePoints; }
  std::list<ProcessParticle>& Sparks() { return Emitted; }

  MediaParamT<uint32_t> ShellCount{0};
  MediaParamT<uint32_t> ShellSize{0};
  UINTSclaleTo<float> LaunchSpeed{0, 4.0f, 0.0f};
  UINTSclaleTo<float> GlowScale{0, 0.04f, 1.0f};
  UINTSclaleTo<float> Gravity{0, 4.0f, 0.0f};
  int32_t Armed = 1;
  float NextLaunch = 0, NextTrail = 0, LastTrail = 0;

 protected:
  QX_Firework(const QX_Firework& other) = default;
  int64_t EffectId() const override { return generator_effects::kSparks; }
  bool AlwaysThroughEffect() const override { return true; }
  // A shell at the emitter, age 0, size 1, alpha 1, launched with life L.
  void AppendShell(float lifetime);
};

class QX_FireworkSimple : public QX_Firework {
 public:
  QX_FireworkSimple();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  // Life L; a flight at LaunchSpeed in a random direction, falling with Gravity.
  void LaunchShell(ProcessParticle& shell, float lifetime) override;

  const char16_t* ClassName() const override { return u"QX_FireworkSimple"; }
  // uint32 ShellCount, ShellSize, LaunchSpeed, GlowScale; then the origin values.
  void TransferBody(FieldIO& io, uint32_t version) override;

 protected:
  QX_FireworkSimple(const QX_FireworkSimple& other) = default;
};

}  // namespace gk
