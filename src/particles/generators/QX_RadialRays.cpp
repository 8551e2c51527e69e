/*
 * Builds a fan of rays around the emitter point and rewrites it into batch 0 on every frame.
 * InitRenderData loads the base textures and effect, prepares the mask and builds a first fan.
 * AdvanceParticles turns only RayMatrix. RenderParticles rebuilds the fan with that rotation and
 * this frame's timeline factor, then draws it through RenderBatch. With Randomize set, the random
 * source is seeded from RaySeed for the build, so the pattern stays the same from frame to frame.
 */
#include "particles/generators/QX_RadialRays.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_RadialRays::QX_RadialRays() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_RadialRays::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_RadialRays(*this));
}

void QX_RadialRays::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "RayLength", RayLength);
  TransferValue(io, "RayWidth", RayWidth);
  TransferValue(io, "RayCount", RayCount);
  TransferValue(io, "TextureIndex", TextureIndex);
  TransferValue(io, "Randomize", Randomize);
  TransferValue(io, "RaySeed", RaySeed);
  TransferSetValue(io, "Uniformity", Uniformity);
  TransferSetValue(io, "RotationSpeed", RotationSpeed);
  TransferValue(io, "RotationMode", RotationMode);
  TransferSetValue(io, "MinFactor", MinFactor);
  TransferSetValue(io, "SwingAmplitude", SwingAmplitude);
  TransferStaticRecord(io);
}

// The base call comes first so the textures and effect exist. The batch is then cut to a single
// one with a zero count before the first build.
void QX_RadialRays::InitRenderData(QX_ParticlesObj& object) {
  QX_TexParticleGenerator::InitRenderData(object);
  PrepareMask();
  object.batches.resize(1);
  object.counts.assign(1, 0);
  BuildRays(object);
}

// a is the clock's time used directly as an angle. For example, in mode 2 with SwingAmplitude
// scaled to 0.5, a clock time of pi/2 gives a turn of 0.5, and the turn then swings back within
// plus or minus 0.5.
void QX_RadialRays::AdvanceParticles(float time, QX_ParticlesObj&) {
  RotationSpeed.AdvanceClock(time);
  float a = RotationSpeed.time;
  if (RotationMode.value == 1) a = -a;
  if (RotationMode.value == 2) a = std::sin(a) * SwingAmplitude.Scaled();
  RayMatrix = MatrixRotationZ(a);
}

void QX_RadialRays::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) {
  // The fan is rebuilt here, not in AdvanceParticles, so each frame picks up the timeline's
  // current factor. A negative TextureIndex falls back to image 0.
  BuildRays(object);
  RenderBatch(scene, TextureOf(static_cast<size_t>(std::max(TextureIndex.value, 0))));
}

void QX_RadialRays::BuildRays(QX_ParticlesObj& object) {
  // A value is drawn before the fixed seed is set. Reseeding with it at the end keeps draws after
  // this build from repeating the ray pattern's sequence.
  const int r0 = Rand15();
  const bool random = Randomize.value != 0;
  if (random) SeedRandom(RaySeed.value);
  // Long, wide rays cover the picture many times over: fewer of them are drawn.
  const double rayArea = static_cast<double>(RayLength.value) * static_cast<double>(RayWidth.value);
  const uint32_t count = Limited(*this, "RayCount", RayCount.value, CoverageLimit(rayArea, kMaxRays));
  object.EnsureBatch(0, count);
  DX_V::PCT* vertices = object.LockBatch(0);
  if (vertices) {
    float length = static_cast<float>(RayLength.value), width = static_cast<float>(RayWidth.value);
    float alpha = Opacity1();
    const float f0 = MinFactor.Scaled();
    // k runs from f0 up to 1 with the timeline. For example, f0 0.2 and OpacityFactor 0.5 give k =
    // 0.2 + 0.8 * 0.5 = 0.6, so in TimeMode 0 a 100-long ray is drawn 60 long. In TimeMode 1 an
    // alpha of 200 becomes 120 instead.
    const float k = f0 + (1 - f0) * Timeline().OpacityFactor();
    if (Timeline().timeMode.value == 0) {
      length *= k;
      width *= k;
    } else if (Timeline().timeMode.value == 1) {
      alpha = std::trunc(alpha * k);
    }
    Vector3 v = Vec3TransformNormal({length, 0, 0}, RayMatrix);
    // A count of 0 is treated as 1 here only to avoid dividing by zero; the loop below still draws
    // nothing.
    const float step = 2 * kPi / static_cast<float>(std::max<uint32_t>(count, 1));
    Matrix turn = MatrixRotationZ(step);
    const float g = Uniformity.Scaled();
    const uint32_t c = Colour1.value;
    const uint32_t colour =
        PackColor(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                  static_cast<float>((c >> 16) & 0xFF) / 255.0f, alpha / 255.0f);
    const uint32_t capacity = object.batches[0].SpriteCapacity();
    SpriteQuad quad;
    // The loop also stops at the batch's sprite capacity, in case it holds fewer sprites than
    // count.
    for (uint32_t i = 0; i < count && i < capacity; ++i) {
      // With Randomize set, each ray's length and width get the same factor in [g, 1]. Each gap
      // lies in [g*step, (2-g)*step], which is centred on step, so g = 1 gives an even fan.
      const float s = random ? RandomRange(g, 1) : 1.0f;
      BuildSegmentQuad(quad, EmitterPosition.value, {s * v.x, s * v.y, s * v.z}, s * length, s * width,
                       s * width);
      SetQuadUV(quad, 0.01f, 0.99f, 0.01f, 0.99f);
      for (auto& vertex : quad) vertex.color = colour;
      if (random) turn = MatrixRotationZ(RandomRange(g * step, (2 - g) * step));
      v = Vec3TransformNormal(v, turn);
      WriteQuad(i, vertices, quad);
    }
    object.UnlockBatch(0);
  }
  if (random) SeedRandom(static_cast<uint32_t>(r0));
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_RadialRays, "QX_RadialRays");

}  // namespace gk
