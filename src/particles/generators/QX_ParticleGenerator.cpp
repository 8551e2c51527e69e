/*
 * Provides the shared plumbing of particle generators: versioned reading and writing of the stored
 * emitter points, emission settings and texture settings, and the drawing paths common to
 * generators. QX_ParticleGenerator and QX_TexParticleGenerator each write their body as a nested
 * record through TransferGeneratorRecord and TransferTexRecord, ending in the QX_ABObj_Constructor
 * record. InitRenderData binds the render object and loads texture sets and the effect.
 * RenderBatch then draws batch 0 directly or through a mask, and RenderCoreAndGlow draws the core
 * and glow batches into masks and lays them over the scene with the effect's Main technique.
 */
#include "particles/generators/QX_ParticleGenerator.h"

#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "particles/EffectDrawing.h"
#include "platform/gfx/Device.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"

namespace gk {

// Makes a bare point with age 0, size 1, alpha 1 and no processes; loaded points and new shells
// both start this way.
ProcessParticle StoredPoint(const Vector3& position) {
  ProcessParticle p;
  p.position = position;
  p.channels[kChannelAge] = 0;
  p.channels[kChannelSize] = 1;
  p.channels[kChannelAlpha] = 1;
  return p;
}

void TransferPoints(FieldIO& io, const char* name, std::list<ProcessParticle>& points) {
  // When writing, the count is the list's size; when reading it is the stored count, and the list
  // is rebuilt from it.
  const uint32_t n = io.BeginList(name, static_cast<uint32_t>(points.size()), 12);
  if (io.Reading()) points.clear();
  auto it = points.begin();
  for (uint32_t i = 0; i < n; ++i) {
    io.BeginItem(i);
    if (io.Reading()) {
      Vector3 v;
      io.Float("x", v.x);
      io.Float("y", v.y);
      io.Float("z", v.z);
      // Only positions are stored, so a point that is read gets StoredPoint's fresh channels and
      // no processes.
      points.push_back(StoredPoint(v));
    } else {
      io.Float("x", it->position.x);
      io.Float("y", it->position.y);
      io.Float("z", it->position.z);
      // Writing walks the list in step with the index.
      ++it;
    }
    io.EndItem();
  }
  io.EndList();
}

// ---- QX_ParticleGenerator ----

QX_ParticleGenerator::QX_ParticleGenerator() {
  recordVersion = 3;
}
QX_ParticleGenerator::QX_ParticleGenerator(const QX_ParticleGenerator& other) = default;
QX_ParticleGenerator::~QX_ParticleGenerator() = default;

std::unique_ptr<QX_ABObj> QX_ParticleGenerator::CreateRenderObject() {
  return std::make_unique<QX_ParticlesObj>(Clone());
}

void QX_ParticleGenerator::TransferBody(FieldIO& io, uint32_t version) {
  // Versions 2 and up store the points; a version-1 record leaves SourcePoints as it is.
  if (version > 1) TransferPoints(io, "SourcePoints", SourcePoints);
  if (version < 3) {
    // Records before version 3 have no emission settings. Reading one gives fixed values with
    // emission off, and writing that version stores none.
    if (io.Reading()) {
      LifeTime.SetValue(20);
      EmitRate.SetValue(30);
      SizeGrowth.SetValue(0);
      EmitSpeed.SetValue(0);
      Emitting.value = 0;
    }
  } else {
    TransferSetValue(io, "LifeTime", LifeTime);
    TransferSetValue(io, "EmitRate", EmitRate);
    TransferSetValue(io, "SizeGrowth", SizeGrowth);
    TransferSetValue(io, "EmitSpeed", EmitSpeed);
    TransferValue(io, "Emitting", Emitting);
  }
  TransferRecord(io, "base", u"QX_ABObj_Constructor", constructorVersion_,
                 [&](uint32_t v) { QX_ABObj_Constructor::TransferBody(io, v); });
}

void QX_ParticleGenerator::TransferGeneratorRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_ParticleGenerator", generatorVersion_,
                 [&](uint32_t v) { QX_ParticleGenerator::TransferBody(io, v); });
}

// ---- QX_TexParticleGenerator ----

QX_TexParticleGenerator::QX_TexParticleGenerator() {
  recordVersion = 2;
}

// Copies the listed members only; RenderObject is not among them and is set by InitRenderData.
QX_TexParticleGenerator::QX_TexParticleGenerator(const QX_TexParticleGenerator& other)
    : QX_ParticleGenerator(other),
      Images(other.Images),
      EffectLink(other.EffectLink),
      Colour1(other.Colour1),
      Transparency1(other.Transparency1),
      Colour2(other.Colour2),
      Transparency2(other.Transparency2),
      GenBlend(other.GenBlend),
      MirrorV(other.MirrorV),
      MirrorH(other.MirrorH),
      TextureSets(other.TextureSets),
      Effect(other.Effect),
      Mask(other.Mask),
      SoftMask(other.SoftMask),
      texVersion_(other.texVersion_) {}

QX_TexParticleGenerator::~QX_TexParticleGenerator() = default;

void QX_TexParticleGenerator::TransferBody(FieldIO& io, uint32_t version) {
  TransferList(io, "Images", Images, kMinStringBytes + 8,
               [](FieldIO& io, QX_ImageFileLink& link) { link.Transfer(io, kItemName); });
  EffectLink.Transfer(io, "Effect");
  TransferValue(io, "Colour1", Colour1);
  TransferSetValue(io, "Transparency1", Transparency1);
  TransferValue(io, "Colour2", Colour2);
  TransferSetValue(io, "Transparency2", Transparency2);
  TransferValue(io, "GenBlend", GenBlend);
  // Records before version 2 have no mirror flags, so reading one clears both.
  if (version >= 2) {
    TransferValue(io, "MirrorV", MirrorV);
    TransferValue(io, "MirrorH", MirrorH);
  } else if (io.Reading()) {
    MirrorV.value = 0;
    MirrorH.value = 0;
  }
  TransferGeneratorRecord(io);
}

void QX_TexParticleGenerator::TransferTexRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_TexParticleGenerator", texVersion_,
                 [&](uint32_t v) { QX_TexParticleGenerator::TransferBody(io, v); });
}

void QX_TexParticleGenerator::InitRenderData(QX_ParticlesObj& object) {
  RenderObject = &object;
  TextureSets.clear();
  // One texture set per image, in the same order, so TextureOf(i) follows Images[i]; an index past
  // the end gives null.
  for (const QX_ImageFileLink& link : Images) TextureSets.push_back(GetTextureSet(link.key));
  LoadEffect();
}

void QX_TexParticleGenerator::LoadEffect() {
  Effect.reset();
  // Without an effect link no effect is loaded, unless the generator always draws through its
  // effect.
  if (EffectLink.Empty() && !AlwaysThroughEffect()) return;
  Effect = GeneratorEffect(EffectId());
}

void QX_TexParticleGenerator::PrepareMask() {
  Mask = BackBufferMaskTarget();
}

void QX_TexParticleGenerator::PrepareSoftMask() {
  SoftMask = BackBufferMaskTarget(kSoftMaskDivisor);
}

bool QX_TexParticleGenerator::GeneratorNeedsSceneTexture() const {
  // Only the screen and colour dodge blends read the scene texture, and only when there is an
  // effect.
  return Effect && (GenBlend.value == kBlendScreenTex || GenBlend.value == kBlendColorDodgeTex);
}

gfx::TexturePtr QX_TexParticleGenerator::TextureOf(size_t i) const {
  return i < TextureSets.size() ? TextureSets[i].Current() : nullptr;
}

gfx::TexturePtr QX_TexParticleGenerator::OrSoftDot(const gfx::TexturePtr& texture) {
  return texture ? texture : SoftDotTexture();
}

void QX_TexParticleGenerator::RenderBatch(QX_2D_Light& scene, const gfx::TexturePtr& texture) {
  if (!RenderObject || RenderObject->batches.empty()) return;
  // Two triangles per quad of batch 0; with no counts, nothing is drawn.
  const uint32_t triangles = RenderObject->counts.empty() ? 0 : RenderObject->counts[0] * 2;
  if (!Effect) {
    DrawColoredMesh(scene, RenderObject->batches[0], nullptr, triangles, OrSoftDot(texture));
    return;
  }
  Effect->SetTechnique("BlendMask");
  if (BlendIsCommon()) {
    // The mask would hold the particles laid over one another and then be laid over the scene as
    // they are: the same as laying each one over the scene.
    Effect->SetTexture("Texture1", OrSoftDot(texture));
    DrawColoredMesh(scene, RenderObject->batches[0], Effect.get(), triangles, nullptr);
    return;
  }
  // The mask is made on demand; if that fails, nothing is drawn.
  if (!Mask) PrepareMask();
  if (!Mask) return;
  const PictureBox drawn = SpriteBounds(RenderObject->batches[0], triangles);
  // Blends that leave clear areas untouched are limited to the box the sprites cover; screen and
  // dodge get no limit.
  const PictureBox* limit = BlendKeepsClearScene() ? &drawn : nullptr;
  {
    // The mask drawing is scoped so that it ends before CombineMask reads the mask.
    MaskDrawing drawing(scene, *Mask, 0x00000000, limit);
    if (!drawing.Ok()) return;
    Effect->SetTexture("Texture1", OrSoftDot(texture));
    DrawColoredMesh(scene, RenderObject->batches[0], Effect.get(), triangles, nullptr);
  }
  CombineMask(scene, limit);
}

bool QX_TexParticleGenerator::BlendIsCommon() const {
  return GenBlend.value != kBlendScreenTex && GenBlend.value != kBlendColorDodgeTex &&
         GenBlend.value != kBlendSumTex;
}

bool QX_TexParticleGenerator::BlendKeepsClearScene() const {
  return GenBlend.value != kBlendScreenTex && GenBlend.value != kBlendColorDodgeTex;
}

void QX_TexParticleGenerator::CombineMask(QX_2D_Light& scene, const PictureBox* drawn) {
  if (!Effect || !Mask) return;
  const gfx::TexturePtr& mask = Mask->Current();
  switch (GenBlend.value) {
    default:  // a value out of range is drawn as the common blend rather than the particle pass again
    case kCommonTex:
      Effect->SetTechnique("CommonTex");
      Effect->SetTexture("Texture1", mask);
      break;
    case kBlendScreenTex:
    case kBlendColorDodgeTex:
      Effect->SetTechnique(GenBlend.value == kBlendScreenTex ? "Blend_ScreenTex" : "Blend_ColorDodgeTex");
      Effect->SetTexture("Texture1", scene.SceneTextureRef());
      Effect->SetTexture("Texture2", mask);
      break;
    case kBlendSumTex:
      Effect->SetTechnique("Blend_SumTex");
      Effect->SetTexture("Texture1", mask);
      break;
  }
  // Any limit stays in force until the function returns, so it covers the draw below.
  std::optional<LimitToMask> limit;
  if (drawn && BlendKeepsClearScene()) limit.emplace(scene, *Mask, *drawn);
  DrawPictureQuadWithEffect(scene, backgroundQuad, *Effect);
}

void QX_TexParticleGenerator::RenderCoreAndGlow(QX_2D_Light& scene, QX_ParticlesObj& object, bool softGlow) {
  // Needs the effect and both batches.
  if (!Effect || object.batches.size() < 2) return;
  if (!Mask) PrepareMask();
  if (softGlow && !SoftMask) PrepareSoftMask();
  if (!Mask) return;
  // With softGlow the glow goes to the coarser soft mask. If that mask could not be made, both
  // layers share the main mask, as without softGlow.
  MaskTarget* glowMask = softGlow ? SoftMask.get() : nullptr;
  Effect->SetTechnique("BlendMask_Max");
  Effect->SetTexture("Texture1", OrSoftDot(TextureOf(0)));
  // Both layers add light to the scene, nothing where they are clear: they are drawn and laid over
  // only where the particles are.
  PictureBox drawn = SpriteBounds(object.batches[0], object.counts[0] * 2);
  drawn.Add(SpriteBounds(object.batches[1], object.counts[1] * 2));
  // Every particle transparent (a hidden bolt, a firework between bursts): no light to add.
  if (drawn.empty) return;
  gfx::TexturePtr coreLayer, glowLayer;
  {
    MaskDrawing drawing(scene, *Mask, 0x00000000, &drawn);
    if (!drawing.Ok()) return;
    DrawColoredMesh(scene, object.batches[0], Effect.get(), object.counts[0] * 2, nullptr);
    if (glowMask) {
      // With a separate glow mask, the core picture stays in Mask.
      coreLayer = Mask->Current();
    } else {
      // Swap hands back the core picture and clears the mask for the glow layer.
      coreLayer = drawing.Swap(0x00000000);
      DrawColoredMesh(scene, object.batches[1], Effect.get(), object.counts[1] * 2, nullptr);
      glowLayer = Mask->Current();
    }
  }
  if (glowMask) {
    MaskDrawing drawing(scene, *glowMask, 0x00000000, &drawn);
    if (!drawing.Ok()) return;
    DrawColoredMesh(scene, object.batches[1], Effect.get(), object.counts[1] * 2, nullptr);
    glowLayer = glowMask->Current();
  }
  // Main combines the scene, glow and core layers.
  Effect->SetTechnique("Main");
  Effect->SetTexture("Texture1", scene.SceneTextureRef());
  Effect->SetTexture("Texture2", glowLayer);
  Effect->SetTexture("Texture3", coreLayer);
  // Kept to where the coarser of the two masks was drawn (the finer one has the wider margin there).
  LimitToMask limit(scene, glowMask ? *glowMask : *Mask, drawn);
  DrawPictureQuadWithEffect(scene, backgroundQuad, *Effect);
}

}  // namespace gk
