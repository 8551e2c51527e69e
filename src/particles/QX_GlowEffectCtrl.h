#pragma once
// Glowing sprite systems: the constructor base with the glow colour, strength and textures, and
// QX_GlowingObj, which draws the sprites' glow into a texture of its own, lays it over the scene
// (screen or normal blending, tinted by the glow colour and faded by the timeline), then draws the
// sprites themselves on top.
#include <memory>

#include "params/MediaColor.h"
#include "params/QX_ABObj.h"
#include "params/UINTSclaleTo.h"
#include "particles/ParticleGeomArray.h"
#include "particles/QX_FXParticleSystemCtrl.h"
#include "scene/DeviceResources.h"

namespace gk {

class QX_GlowEffectCtrl : public QX_FXParticleSystemCtrl {
 public:
  QX_GlowEffectCtrl();
  ~QX_GlowEffectCtrl() override;

  // A QX_GlowingObj around a copy of this constructor.
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  // The effect, then the glow texture (SecondTexture's current frame) and the sprite texture (Texture's).
  void LoadEffect() override;

  const char16_t* ClassName() const override { return u"QX_GlowEffectCtrl"; }
  // uint32 glow colour; uint32 glow strength percentage; the "QX_FXParticleSystemCtrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaColor glowColour{0};                            // 0x00BBGGRR
  UINTSclaleTo<float> glowStrength{100, 0.01f, 0.0f};  // percent, 100 is 1.0
  gfx::TexturePtr glowTexture;
  gfx::TexturePtr spriteTexture;

 protected:
  QX_GlowEffectCtrl(const QX_GlowEffectCtrl& other);
  // The complete "QX_GlowEffectCtrl" record inside a kind's.
  void TransferGlowRecord(FieldIO& io);

 private:
  uint32_t glowVersion_ = 1;
};

class QX_GlowingObj : public QX_ABObj {
 public:
  static constexpr uint32_t kGlowTargetSize = 512;

  // Sizes the particles to the owner's count and loads its effect and textures.
  explicit QX_GlowingObj(std::unique_ptr<QX_GlowEffectCtrl> owner);
  ~QX_GlowingObj() override;

  void Render(QX_2D_Light& scene) override;
  void SyncBounds() override {}
  // True only for an effect that reads the scene to lay the glow over it (a show's own compiled one);
  // ours blends the glow over the target.
  bool NeedsSceneTexture() const override;
  // PreAdvance of the owner, then the particles move and are written.
  void Advance(float time) override;

  ParticleGeomArray& Geometry() { return geometry; }
  QX_GlowEffectCtrl& System() { return *system; }
  // The glow target's current texture (null when it cannot be made, or while the device is reset).
  gfx::TexturePtr GlowTarget() const { return glowTargets ? glowTargets->Current() : nullptr; }

 private:
  bool EnsureGlowTarget();
  // The technique that blends the glow over the target for the owner's blend mode.
  const char* OverTechnique() const;
  // The sprites themselves, over their glow.
  void DrawSprites(QX_2D_Light& scene);

  QX_GlowEffectCtrl* system;
  ParticleGeomArray geometry;
  // Two 512 × 512 render targets of the resource table, which makes them again after a device reset.
  std::shared_ptr<RenderTargetPair> glowTargets;
  gfx::VertexBufferPtr pictureQuad;
};

}  // namespace gk
