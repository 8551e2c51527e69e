#pragma once
// The two bases of the particle generators. QX_ParticleGenerator is a plain object constructor (name and
// timeline, no placement) with the emission settings and the stored source points; its render object
// is a QX_ParticlesObj whose batches the generator writes. QX_TexParticleGenerator adds the images, the
// effect link, two colours with their transparencies, the blend technique and the texture mirrors, and
// the drawing through an offscreen mask that is then laid over the scene.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "params/MediaColor.h"
#include "params/QX_ABObj_Constructor.h"
#include "params/QX_FileLink3.h"
#include "params/UINTSclaleTo.h"
#include "particles/ParticleProcess.h"
#include "particles/QX_ParticlesObj.h"
#include "particles/generators/GeneratorDrawing.h"
#include "scene/DeviceResources.h"

namespace gk {

// A stored point: the position from the document, age 0, size 1, alpha 1, no processes.
ProcessParticle StoredPoint(const Vector3& position);
// A counted list of points (uint32 count, then float32 x, y, z each).
void TransferPoints(FieldIO& io, const char* name, std::list<ProcessParticle>& points);

class QX_ParticleGenerator : public QX_ABObj_Constructor, public ParticleGenerator {
 public:
  QX_ParticleGenerator();
  ~QX_ParticleGenerator() override;

  // A QX_ParticlesObj around Clone(); the clone prepares its render data at once.
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  void InitRenderData(QX_ParticlesObj& object) override {}
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override {}
  void AdvanceParticles(float time, QX_ParticlesObj& object) override {}
  virtual bool HitTest(float x, float y) const { return false; }
  // Authoring: adds one dot at a position (kinds that paint dots).
  virtual void AddDot(const Vector3& position) {}

  const char16_t* ClassName() const override { return u"QX_ParticleGenerator"; }
  // From version 2: the source points; version 3: LifeTime, EmitRate, SizeGrowth, EmitSpeed, Emitting
  // (older records get 20, 30, 0, 0, 0); then the "QX_ABObj_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  UINTSclaleTo<float> LifeTime{0};
  UINTSclaleTo<float> EmitRate{0};
  UINTSclaleTo<float> SizeGrowth{0};
  UINTSclaleTo<float> EmitSpeed{0};
  MediaParamT<int32_t> Emitting{0};
  std::list<ProcessParticle> SourcePoints;
  std::list<ProcessParticle> Emitted;  // run time only

 protected:
  QX_ParticleGenerator(const QX_ParticleGenerator& other);
  // The complete "QX_ParticleGenerator" record inside a kind's.
  void TransferGeneratorRecord(FieldIO& io);

 private:
  uint32_t generatorVersion_ = 3;
  uint32_t constructorVersion_ = 2;
};

class QX_TexParticleGenerator : public QX_ParticleGenerator {
 public:
  // Combining the mask with the scene.
  enum Blend : int32_t { kCommonTex = 0, kBlendScreenTex = 1, kBlendColorDodgeTex = 2, kBlendSumTex = 3 };

  QX_TexParticleGenerator();
  ~QX_TexParticleGenerator() override;

  // Textures of every image and the effect (see LoadEffect).
  void InitRenderData(QX_ParticlesObj& object) override;
  // Screen and colour-dodge blending read the scene drawn so far.
  bool GeneratorNeedsSceneTexture() const override;

  const char16_t* ClassName() const override { return u"QX_TexParticleGenerator"; }
  // Images; effect link; Colour1 and its transparency; Colour2 and its transparency; GenBlend; from
  // version 2 MirrorV and MirrorH; then the "QX_ParticleGenerator" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  uint8_t Opacity1() const { return Transparency1.Scaled(); }
  uint8_t Opacity2() const { return Transparency2.Scaled(); }
  // The current texture of image i, or null.
  gfx::TexturePtr TextureOf(size_t i) const;
  // Batch 0 through the mask and the GenBlend technique when there is an effect (straight over the
  // scene for the common blend), fixed-function alpha blending otherwise.
  void RenderBatch(QX_2D_Light& scene, const gfx::TexturePtr& texture);
  // The mask over the scene by GenBlend. With `drawn`, the mask was drawn limited to that box.
  void CombineMask(QX_2D_Light& scene, const PictureBox* drawn = nullptr);
  // Whether the GenBlend technique leaves the scene as it is where the mask is clear (then the mask
  // need only be drawn and laid over where particles are).
  bool BlendKeepsClearScene() const;
  // Whether GenBlend lays the mask over the scene as it is (the common blend; a value out of range
  // counts as it).
  bool BlendIsCommon() const;
  // Batch 0 as the core layer and batch 1 as the glow layer into masks ("BlendMask_Max"), then both
  // over the scene ("Main"). With `softGlow` the glow goes into the smaller mask (for a glow of soft
  // sprites, not one with fine detail such as a bolt's thin branches).
  void RenderCoreAndGlow(QX_2D_Light& scene, QX_ParticlesObj& object, bool softGlow);

  std::vector<QX_ImageFileLink> Images;
  QX_HLSLEffectFile EffectLink;
  MediaColor Colour1;
  UINTSclaleTo<unsigned char> Transparency1{0, -2.55f, 255.0f};
  MediaColor Colour2;
  UINTSclaleTo<unsigned char> Transparency2{0, -2.55f, 255.0f};
  MediaParamT<int32_t> GenBlend{0};
  MediaParamT<int32_t> MirrorV{0};
  MediaParamT<int32_t> MirrorH{0};

  // Run time.
  std::vector<TextureSet> TextureSets;
  gfx::EffectPtr Effect;
  std::shared_ptr<MaskTarget> Mask;
  std::shared_ptr<MaskTarget> SoftMask;  // smaller, for soft layers (see PrepareSoftMask)
  QX_ParticlesObj* RenderObject = nullptr;

 protected:
  QX_TexParticleGenerator(const QX_TexParticleGenerator& other);
  // The complete "QX_TexParticleGenerator" record inside a kind's.
  void TransferTexRecord(FieldIO& io);
  // The kind's own effect: null for an empty link unless the kind always draws through its effect;
  // whatever a link names, the kind draws with its own effect.
  virtual int64_t EffectId() const { return generator_effects::kMask; }
  virtual bool AlwaysThroughEffect() const { return false; }
  void LoadEffect();
  // The mask pair at the back buffer's size (for the kinds that draw through a mask).
  void PrepareMask();
  // The mask pair at 1 / kSoftMaskDivisor of the back buffer's size, for layers that are soft at
  // that scale anyway (a glow, smoke): a quarter of the pixels to clear and draw.
  void PrepareSoftMask();
  // A texture to draw with: `texture`, or the soft dot when the show does not carry the image.
  static gfx::TexturePtr OrSoftDot(const gfx::TexturePtr& texture);

  gfx::VertexBufferPtr backgroundQuad;

 private:
  uint32_t texVersion_ = 2;
};

}  // namespace gk
