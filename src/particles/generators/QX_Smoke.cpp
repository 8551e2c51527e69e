/*
 * Emits smoke puffs that drift with the wind, grow, spin and fade, and draws them as square
 * sprites. NewPuff extends the base puff with wind and a chain of actions. EmitDue, called from
 * InitRenderData and AdvanceParticles, fills Puffs. WritePuffs turns each puff into a quad in
 * batch 0, and RenderParticles lays that batch over the scene. The layering goes through the soft
 * mask when the effect and the mask are available.
 */
#include "particles/generators/QX_Smoke.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "particles/EffectDrawing.h"
#include "particles/SpriteGeometry.h"
#include "platform/gfx/Device.h"
#include "platform/math/Angle.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_Smoke::QX_Smoke() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_Smoke::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_Smoke(*this));
}

void QX_Smoke::TransferBody(FieldIO& io, uint32_t) {
  TransferSetValue(io, "Wind", Wind);
  TransferOriginValues(io);
}

EmitterParticle QX_Smoke::NewPuff() {
  EmitterParticle puff = QX_ParticleOriginGenerator::NewPuff();
  puff.acceleration.x = Wind.Scaled();
  const float life = puff.life;
  puff.AddAction(MoveAction);
  // The puff grows by 1 / life per unit of time. Starting at 0.5, it reaches 1.5 by the end of its
  // life.
  puff.AddAction(GrowAction, {1 / life, 0});
  puff.AddAction(FadeInAction, {5 * Timeline().OpacityFactor(), 0.8f * life});
  puff.AddAction(FadeOutAction, {1, life});
  // Each puff spins at RandomUnit() * 100 - 50, so a unit value in [0, 1) gives a speed between
  // -50 and 50.
  puff.AddAction(SpinAction, {RandomUnit() * 100 - 50, 0});
  puff.size = 0.5f;
  puff.alpha = 0;
  // right and up are turned by the same angle, so they stay at right angles and only the square's
  // orientation changes.
  const Matrix turn = MatrixRotationZ(Radians(RandomUnit() * 360));
  puff.right = Vec3TransformNormal({1, 0, 0}, turn);
  puff.up = Vec3TransformNormal({0, 1, 0}, turn);
  return puff;
}

void QX_Smoke::InitRenderData(QX_ParticlesObj& object) {
  QX_TexParticleGenerator::InitRenderData(object);
  object.batches.resize(1);
  object.counts.assign(1, 0);
  // One hundred steps of 0.05, five time units in all, are emitted before the first frame, so the
  // smoke is already running when it first shows.
  for (int k = 0; k < 100; ++k) EmitDue(0.05f);
  WritePuffs(object);
}

void QX_Smoke::AdvanceParticles(float time, QX_ParticlesObj& object) {
  GeneratorSpeed.AdvanceClock(time);
  EmitDue(GeneratorSpeed.step);
  WritePuffs(object);
}

void QX_Smoke::WritePuffs(QX_ParticlesObj& object) {
  if (Puffs.empty() || object.batches.empty()) return;  // the batch keeps what it last showed
  object.EnsureBatch(0, static_cast<uint32_t>(Puffs.size()));
  DX_V::PCT* vertices = object.LockBatch(0);
  if (!vertices) return;
  const uint32_t capacity = object.batches[0].SpriteCapacity();
  const uint32_t c = Colour1.value;
  const float r = static_cast<float>(c & 0xFF) / 255.0f, g = static_cast<float>((c >> 8) & 0xFF) / 255.0f,
              b = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  const auto puffSize = static_cast<float>(PuffSize.value);
  SpriteQuad quad;
  uint32_t i = 0;
  for (const EmitterParticle& puff : Puffs) {
    if (i >= capacity) break;
    // Each square's side is PuffSize scaled by the puff's own size.
    BuildSquare(quad, puff.position, puff.right, puff.up, puffSize * puff.size);
    // The alpha is the puff's current fade times Transparency1. For example, a puff alpha of 0.5
    // with an Opacity1 of 255 gives 0.5.
    const uint32_t colour = PackColor(r, g, b, puff.alpha * Opacity1() / 255.0f);
    for (auto& v : quad) v.color = colour;
    WriteQuad(i++, vertices, quad);
  }
  object.UnlockBatch(0);
}

void QX_Smoke::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) {
  if (object.batches.empty() || object.counts.empty()) return;
  const gfx::TexturePtr texture = OrSoftDot(TextureOf(0));
  const uint32_t triangles = object.counts[0] * 2;
  // Without an effect, the puffs are drawn straight onto the scene with the texture.
  if (!Effect) {
    DrawColoredMesh(scene, object.batches[0], nullptr, triangles, texture);
    return;
  }
  Effect->SetTexture("Texture1", texture);
  if (!SoftMask) PrepareSoftMask();
  // If the soft mask could not be made, the puffs are drawn directly with the "Main" technique.
  if (!SoftMask) {
    Effect->SetTechnique("Main");
    DrawColoredMesh(scene, object.batches[0], Effect.get(), triangles, texture);
    return;
  }
  // Smoke is soft through and through: the puffs are laid over one another in the smaller mask, kept
  // to their box, and that layer over the scene.
  const PictureBox drawn = SpriteBounds(object.batches[0], triangles);
  // An empty box means no puff has visible extent, so nothing is drawn.
  if (drawn.empty) return;
  {
    // The mask is cleared to zero (transparent) within the box. The braces end drawing's lifetime
    // before the mask is read as Texture1 below.
    MaskDrawing drawing(scene, *SoftMask, 0x00000000, &drawn);
    if (!drawing.Ok()) return;
    Effect->SetTechnique("Layer");
    DrawColoredMesh(scene, object.batches[0], Effect.get(), triangles, texture);
  }
  Effect->SetTechnique("Over");
  Effect->SetTexture("Texture1", SoftMask->Current());
  LimitToMask limit(scene, *SoftMask, drawn);
  DrawPictureQuadWithEffect(scene, backgroundQuad, *Effect);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_Smoke, "QX_Smoke");

}  // namespace gk
