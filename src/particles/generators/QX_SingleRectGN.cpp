/*
 * Draws one textured quad on the four stored Rect corners. QX_SingleRectGN writes that quad once
 * into batch 0, and its subclasses supply the effect and the per-frame drawing. QX_Plant passes
 * its sway clock and magnitudes to the effect's "Main" technique. QX_StaticAnimation steps through
 * the frames of the first image on its own clock and draws with "Blend_Normal". Both subclasses
 * store their own fields, then the shared record through TransferRectRecord.
 */
#include "particles/generators/QX_SingleRectGN.h"

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "platform/gfx/Device.h"
#include "scene/QX_2D_Light.h"

namespace gk {

// ---- QX_SingleRectGN ----

QX_SingleRectGN::QX_SingleRectGN() {
  recordVersion = 2;
}

void QX_SingleRectGN::TransferBody(FieldIO& io, uint32_t version) {
  Rect.Transfer(io, "Rect");
  // Version-1 records carry two extra floats. They are read into dropped_ and are not used for
  // drawing.
  if (version < 2) {
    io.Float("Dropped1", dropped_[0]);
    io.Float("Dropped2", dropped_[1]);
  }
  TransferStaticRecord(io);
}

void QX_SingleRectGN::TransferRectRecord(FieldIO& io) {
  // The call is qualified so that it reaches this class's body, not the subclass override. Through
  // the virtual call, QX_Plant::TransferBody would call TransferRectRecord again and recurse.
  TransferRecord(io, "base", u"QX_SingleRectGN", rectVersion_,
                 [&](uint32_t v) { QX_SingleRectGN::TransferBody(io, v); });
}

void QX_SingleRectGN::InitRenderData(QX_ParticlesObj& object) {
  QX_TexParticleGenerator::InitRenderData(object);
  object.batches.resize(1);
  object.counts.assign(1, 0);
  // A batch for one quad. WriteRect fills it only if RenderObject is already set, and returns
  // without writing otherwise.
  object.EnsureBatch(0, 1);
  WriteRect();
}

void QX_SingleRectGN::WriteRect() {
  if (!RenderObject) return;
  DX_V::PCT* vertices = RenderObject->LockBatch(0);
  if (!vertices) return;
  SpriteQuad quad;
  // Quad vertex k takes Rect corner order[k], so corners 0 and 1 swap, and so do corners 2 and 3.
  const int order[4] = {1, 0, 3, 2};
  for (int k = 0; k < 4; ++k) {
    const Vector3& corner = Rect.corners[order[k]].value;
    // The white colour set here is replaced by Colour1 below, after the texture coordinates and
    // mirroring are in place.
    quad[k] = {corner.x, corner.y, corner.z, 0xFFFFFFFFu, 0, 0};
  }
  SetQuadUV(quad, 0, 1, 0, 1);
  MirrorQuadUV(quad, MirrorH.value != 0, MirrorV.value != 0);
  const uint32_t c = Colour1.value;
  const uint32_t colour =
      PackColor(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                static_cast<float>((c >> 16) & 0xFF) / 255.0f, Opacity1() / 255.0f);
  for (auto& v : quad) v.color = colour;
  WriteQuad(0, vertices, quad);
  RenderObject->UnlockBatch(0);
}

// ---- QX_Plant ----

QX_Plant::QX_Plant() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_Plant::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_Plant(*this));
}

void QX_Plant::TransferBody(FieldIO& io, uint32_t) {
  TransferSetValue(io, "SwaySpeed", SwaySpeed);
  TransferSetValue(io, "Frequency", Frequency);
  TransferSetValue(io, "WMagnitude", WMagnitude);
  TransferSetValue(io, "BMagnitude", BMagnitude);
  TransferRectRecord(io);
}

float QX_Plant::ColorAlpha() const {
  return Timeline().timeMode.value == 1 ? Timeline().OpacityFactor() : 1.0f;
}

void QX_Plant::AdvanceParticles(float time, QX_ParticlesObj&) {
  SwaySpeed.AdvanceClock(time);
}

void QX_Plant::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) {
  // This kind draws only through its effect, so without one nothing is drawn.
  if (!Effect || object.batches.empty()) return;
  Effect->SetTechnique("Main");
  Effect->SetTexture("Texture", OrSoftDot(TextureOf(0)));
  Effect->SetFloat("Time", SwaySpeed.time);
  Effect->SetFloat("Frequency", Frequency.Scaled());
  Effect->SetFloat("WMagnitude", WMagnitude.Scaled());
  Effect->SetFloat("BMagnitude", BMagnitude.Scaled());
  // Each quad is two triangles, hence counts[0] * 2.
  const float color[4] = {1, 1, 1, ColorAlpha()};
  Effect->SetFloatArray("color", color, 4);
  DrawColoredMesh(scene, object.batches[0], Effect.get(), object.counts[0] * 2, nullptr);
}

// ---- QX_StaticAnimation ----

QX_StaticAnimation::QX_StaticAnimation() {
  recordVersion = 1;
  EffectLink.key = {u"common_res.dll", generator_effects::kAnimation};
}

std::unique_ptr<QX_ABObj_Constructor> QX_StaticAnimation::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_StaticAnimation(*this));
}

void QX_StaticAnimation::TransferBody(FieldIO& io, uint32_t) {
  TransferSetValue(io, "AnimSpeed", AnimSpeed);
  TransferValue(io, "Reverse", Reverse);
  TransferRectRecord(io);
}

void QX_StaticAnimation::InitRenderData(QX_ParticlesObj& object) {
  QX_SingleRectGN::InitRenderData(object);
  // A fresh object starts at frame 0, even when this generator was cloned mid-animation.
  if (!TextureSets.empty()) TextureSets[0].frameIndex = 0;
}

void QX_StaticAnimation::AdvanceParticles(float time, QX_ParticlesObj&) {
  AnimSpeed.AdvanceClock(time);
  if (TextureSets.empty()) return;
  TextureSet& frames = TextureSets[0];
  const float c = AnimSpeed.time;
  // If the clock has gone back below the last switch (for example after a restart), the switch
  // time follows it, so the elapsed time is never negative.
  if (c - LastSwitch < 0) LastSwitch = c;
  const auto count = static_cast<uint32_t>(frames.frameTimes.size());
  if (count == 0) return;
  // A stale index beyond the current frame list restarts at 0.
  if (frames.frameIndex >= count) frames.frameIndex = 0;
  // The move is at most one frame per call. For example, with frameTimes {0.1, 0.2} and LastSwitch
  // 0, a clock of 0.15 passes 0.1, so frame 1 is shown and LastSwitch becomes 0.15. Frame 1 then
  // lasts until the clock exceeds 0.35.
  if (frames.frameTimes[frames.frameIndex] < c - LastSwitch) {
    LastSwitch = c;
    // Going backwards, frame 0 wraps to the last frame; going forwards, the last frame wraps to 0
    // by the modulo.
    if (Reverse.value != 0)
      frames.frameIndex = frames.frameIndex == 0 ? count - 1 : frames.frameIndex - 1;
    else
      frames.frameIndex = (frames.frameIndex + 1) % count;
  }
}

void QX_StaticAnimation::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) {
  if (!Effect || object.batches.empty()) return;
  const uint32_t c = Colour1.value;
  const float color[4] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                          static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                          Timeline().OpacityFactor() * Opacity1() / 255.0f};
  Effect->SetTechnique("Blend_Normal");
  Effect->SetTexture("Texture", OrSoftDot(TextureOf(0)));
  Effect->SetFloatArray("Color", color, 4);
  DrawColoredMesh(scene, object.batches[0], Effect.get(), object.counts[0] * 2, nullptr);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_Plant, "QX_Plant");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_StaticAnimation, "QX_StaticAnimation");

}  // namespace gk
