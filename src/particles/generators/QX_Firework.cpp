/*
 * Runs a fireworks effect. Each frame the generator clock step moves shells and sparks, lays spark
 * trails behind every shell and launches new shells. It then writes every shell and spark as a
 * core quad and a glow quad into two sprite batches, which RenderParticles lays over the scene as
 * light. Shells live in SourcePoints and sparks in Emitted. InitRenderData must run first, because
 * it clears SourcePoints and makes the two batches that WriteFirework needs. Subclasses give each
 * shell its flight through LaunchShell; QX_FireworkSimple adds gravity and stores its settings.
 */
#include "particles/generators/QX_Firework.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "particles/EffectDrawing.h"
#include "platform/gfx/Device.h"
#include "platform/math/Angle.h"
#include "scene/QX_2D_Light.h"

namespace gk {

namespace {
// One 8-bit channel of a packed colour, scaled to 0 to 1: for 0x00FF8000 and shift 8 the byte is
// 0x80, giving 128 / 255, about 0.502.
float Byte(uint32_t colour, int shift) {
  return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
}
}  // namespace

// Only rotations are applied to (n, 0, 0), so the result always has length n.
Vector3 RandomVector(float n) {
  const float a = Radians(RandomRange(0, 360));
  const float b = Radians(RandomRange(0, 360));
  Vector3 v = Vec3TransformNormal({n, 0, 0}, MatrixRotationZ(a));
  return Vec3TransformNormal(v, MatrixRotationY(b));
}

// ---- QX_Firework ----

QX_Firework::QX_Firework() {
  LifeTime.SetScale(0.01f, 0.0f);
  EmitRate.SetScale(2.0f, 1.0f);
  SizeGrowth.SetScale(0.1f, 0.0f);
  EmitSpeed.SetScale(1.0f, 0.0f);
  Timeline().shownDuration.random = false;
}

void QX_Firework::InitRenderData(QX_ParticlesObj& object) {
  PrepareMask();
  QX_TexParticleGenerator::InitRenderData(object);
  SourcePoints.clear();  // stored points are not shells
  // Batch 0 takes the core quads and batch 1 the glow quads, one of each per shell or spark.
  object.batches.resize(2);
  object.counts.assign(2, 0);
}

void QX_Firework::AppendShell(float lifetime) {
  // At kMaxShells the new shell is dropped and nothing reports it.
  if (SourcePoints.size() >= kMaxShells) return;
  ProcessParticle shell = StoredPoint(EmitterPosition.value);
  // The origin marks where the shell's next trail starts, here its launch point.
  shell.origin = shell.position;
  LaunchShell(shell, lifetime);
  SourcePoints.push_back(std::move(shell));
}

void QX_Firework::AdvanceParticles(float time, QX_ParticlesObj& object) {
  GeneratorSpeed.AdvanceClock(time);
  AdvanceFirework(GeneratorSpeed.step);
  WriteFirework(object);
}

void QX_Firework::AdvanceFirework(float dt) {
  const float t = GeneratorSpeed.time;
  AdvanceParticleList(SourcePoints, dt);
  AdvanceParticleList(Emitted, dt);

  // Trails are checked at most once per 0.01 of generator time. The spark count comes from the
  // time since the last trail was laid: at EmitRate 40 and 0.05 elapsed, each shell gets 2 sparks.
  // When the count rounds to 0, LastTrail stays put, so the time builds up for the next check.
  if (Emitting.value != 0 && t > NextTrail) {
    // Bounded before it becomes an integer: a huge rate gives as many sparks as may live at once.
    const float wanted = EmitRate.Scaled() * (t - LastTrail);
    const auto n = static_cast<uint32_t>(std::clamp(wanted, 0.0f, static_cast<float>(kMaxSparks)));
    if (n > 0) {
      LastTrail = t;
      // In state 1 no sparks are made, but the shells' origins are still moved up below, so no
      // later trail spans that time.
      if (Timeline().StateCode() != 1) {
        const float life = LifeTime.Scaled();
        const float opacity = Timeline().OpacityFactor();
        // Large sparks (with their glow) may live in smaller numbers.
        const double side =
            static_cast<double>(ShellSize.value) * std::fmax(1.0, std::fabs(GlowScale.Scaled()));
        const size_t sparkLimit = CoverageLimit(side * side, static_cast<uint32_t>(kMaxSparks));
        // The limit is reported only when the size-based bound is below kMaxSparks. Sparks past
        // the bound are not made, and once it is reached, later shells in the list get none this
        // round.
        if (sparkLimit < kMaxSparks && Emitted.size() + n > sparkLimit)
          ReportLimit(*this, "sparks alive at once", Emitted.size() + n, sparkLimit);
        for (ProcessParticle& shell : SourcePoints) {
          for (uint32_t j = 1; j <= n && Emitted.size() < sparkLimit; ++j) {
            // Sparks sit evenly between origin and position with both ends left out: for n = 3
            // they fall at 0.25, 0.5 and 0.75 of the way.
            const float f = static_cast<float>(j) / static_cast<float>(n + 1);
            ProcessParticle spark;
            spark.position = {shell.origin.x + (shell.position.x - shell.origin.x) * f,
                              shell.origin.y + (shell.position.y - shell.origin.y) * f,
                              shell.origin.z + (shell.position.z - shell.origin.z) * f};
            spark.origin = spark.position;
            spark.channels[kChannelAge] = 0;
            spark.channels[kChannelSize] = 1;
            // The timeline opacity is taken at birth, and WriteFirework does not apply it to
            // sparks again.
            spark.channels[kChannelAlpha] = opacity;
            // Each rate is divided by the life: alpha changes at -1/life and size at
            // SizeGrowth/life.
            spark.processes.push_back(std::make_unique<PLifeConst>(1 / life));
            spark.processes.push_back(std::make_unique<PSteady>(kChannelAlpha, 0.0f, 1.0f, -1 / life));
            spark.processes.push_back(
                std::make_unique<PSteady>(kChannelSize, 0.0f, 1.0f, SizeGrowth.Scaled() / life));
            // The speed times the draw, then / 32767: not RandomUnit(), which would round otherwise.
            const float speed = EmitSpeed.Scaled() * static_cast<float>(Rand15()) / 32767.0f;
            spark.processes.push_back(std::make_unique<PKinetic>(RandomVector(speed), Vector3{}));
            Emitted.push_back(std::move(spark));
          }
        }
      }
      // Each shell's next trail starts where this one ended, even when no sparks were made.
      for (ProcessParticle& shell : SourcePoints) shell.origin = shell.position;
    }
    NextTrail = t + 0.01f;
  }

  // A nonzero timeline mode fires one burst per stretch outside state 1, each shell living one
  // cycle length. Armed is set while in state 1 and cleared after the burst; it starts at 1, so
  // the first such frame bursts.
  if (Timeline().mode.value != 0) {
    if (Armed && Timeline().StateCode() != 1) {
      const float lifetime = Timeline().CycleLength();
      const uint32_t count =
          Limited(*this, "ShellCount", ShellCount.value, static_cast<uint32_t>(kMaxShells));
      for (uint32_t k = 0; k < count; ++k) AppendShell(lifetime);
      Armed = 0;
    }
    if (Timeline().StateCode() == 1) Armed = 1;
  } else if (t > NextLaunch && ShellCount.value > 0) {
    // No shells are asked for with a count of 0: none is launched.
    AppendShell(0.5f);
    // Otherwise one shell of life 0.5 is launched every 0.5 / ShellCount. With ShellCount 4 that
    // is every 0.125, so about 4 are alive at once.
    NextLaunch = t + 0.5f / static_cast<float>(ShellCount.value);
  }
}

void QX_Firework::WriteFirework(QX_ParticlesObj& object) {
  // Without the two batches from InitRenderData nothing is written.
  if (object.batches.size() < 2) return;
  const auto n = static_cast<uint32_t>(SourcePoints.size() + Emitted.size());
  object.EnsureBatch(0, n);
  object.EnsureBatch(1, n);
  DX_V::PCT* core = object.LockBatch(0);
  DX_V::PCT* glow = object.LockBatch(1);
  // If only one batch locks, it is unlocked again and the frame writes nothing.
  if (!core || !glow) {
    if (core) object.UnlockBatch(0);
    if (glow) object.UnlockBatch(1);
    return;
  }
  // The smaller capacity bounds both layers, so each index i is the same particle in core and
  // glow.
  const uint32_t capacity = std::min(object.batches[0].SpriteCapacity(), object.batches[1].SpriteCapacity());
  const uint32_t c1 = Colour1.value, c2 = Colour2.value;
  const float opacity = Timeline().OpacityFactor(), glowScale = GlowScale.Scaled();
  const auto shellSize = static_cast<float>(ShellSize.value);
  uint32_t i = 0;
  SpriteQuad quad;
  auto write = [&](const ProcessParticle& p, bool shell) {
    if (i >= capacity) return;
    const float d = shellSize * p.channels[kChannelSize];
    // Shells take the timeline opacity here; sparks had it applied at birth.
    const float a = shell ? p.channels[kChannelAlpha] * opacity : p.channels[kChannelAlpha];
    BuildQuad(quad, p.position, d, d);
    const uint32_t colour1 = PackColor(Byte(c1, 0), Byte(c1, 8), Byte(c1, 16), a * Opacity1() / 255.0f);
    for (auto& v : quad) v.color = colour1;
    WriteQuad(i, core, quad);
    // The glow quad is the core quad's size times GlowScale.
    BuildQuad(quad, p.position, glowScale * d, glowScale * d);
    const uint32_t colour2 = PackColor(Byte(c2, 0), Byte(c2, 8), Byte(c2, 16), a * Opacity2() / 255.0f);
    for (auto& v : quad) v.color = colour2;
    WriteQuad(i, glow, quad);
    ++i;
  };
  for (const ProcessParticle& p : SourcePoints) write(p, true);
  for (const ProcessParticle& p : Emitted) write(p, false);
  object.UnlockBatch(0);
  object.UnlockBatch(1);
}

void QX_Firework::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) {
  // Sparks are soft dots, their glow a larger copy of each: soft at a coarser scale too.
  RenderCoreAndGlow(scene, object, true);
}

// ---- QX_FireworkSimple ----

QX_FireworkSimple::QX_FireworkSimple() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_FireworkSimple::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_FireworkSimple(*this));
}

void QX_FireworkSimple::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "ShellCount", ShellCount);
  TransferValue(io, "ShellSize", ShellSize);
  TransferSetValue(io, "LaunchSpeed", LaunchSpeed);
  TransferSetValue(io, "GlowScale", GlowScale);
  TransferOriginValues(io);
}

void QX_FireworkSimple::LaunchShell(ProcessParticle& shell, float lifetime) {
  shell.channels[kChannelAge] = 0;
  shell.channels[kChannelSize] = 1;
  // The shell's velocity is LaunchSpeed in a random direction, and Gravity is its constant
  // acceleration along y.
  shell.processes.push_back(std::make_unique<PLifeConst>(1 / lifetime));
  shell.processes.push_back(
      std::make_unique<PKinetic>(RandomVector(LaunchSpeed.Scaled()), Vector3{0, Gravity.Scaled(), 0}));
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_FireworkSimple, "QX_FireworkSimple");

}  // namespace gk
