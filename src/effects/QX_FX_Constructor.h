#pragma once
// The base of every screen effect: an object of a slide that redraws the picture (or the scene drawn so
// far) through an effect. It holds the effect's link, the mask the author painted, a speed clock, the
// brush quad and the technique switch; each effect class adds its settings and the values it hands the
// effect every frame. Its render object, QX_BrushObj, draws a copy of it.
//
// What every effect receives:
//   technique "Main" (FXMode 0: "Background" is the picture) or "MainFX" (FXMode set: "Background" is
//   the scene captured so far);
//   "Scale"  float2 (a / s, 1 / s), a = picture width / height, s = the BrushScale factor;
//   "Mask"   the mask texture (see WhiteMaskTexture and BlackMaskTexture for the stand-ins);
//   "WorldViewProj" the picture-pixel-to-screen chain of the scene.
#include <cstdint>
#include <memory>

#include "document/Guid.h"
#include "effects/EffectDraw.h"
#include "params/MediaGeometry.h"
#include "params/QX_ABObj.h"
#include "params/QX_ABObj_Constructor.h"
#include "params/QX_FileLink3.h"
#include "params/UINTSclaleTo.h"
#include "platform/gfx/Effect.h"

namespace gk {

class QX_2D_Light;

// The key of a resource of "common_res.dll".
ResourceKey CommonResource(int64_t id);

class QX_FX_Constructor : public QX_ABObj_Constructor {
 public:
  QX_FX_Constructor();
  ~QX_FX_Constructor() override;

  const char16_t* ClassName() const override { return u"QX_FX_Constructor"; }
  // The "QX_FX_Constructor" record body (version 3): Speed, FXMode, MaskId, MaskName, MaskFlag,
  // EffectFile, BrushScale (v > 1), BrushQuad and the reserved value (v > 2), then the
  // "QX_ABObj_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // A QX_BrushObj drawing a copy of this constructor.
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;

  // The effect of EffectFile from the resource table, then the mask. Subclasses load their own
  // textures and build their brush mesh here.
  virtual void LoadEffect(const gfx::TexturePtr& mask);
  // BrushMesh from BrushQuad: two triangles, texture coordinates = position / picture size.
  virtual void UpdateBrushMesh();
  gfx::TexturePtr& MaskTextureRef() { return MaskTexture; }
  // The speed clock to time t (seconds).
  virtual void Advance(float t);
  // Sets the effect's values and draws; the base draws over the picture.
  virtual void Render(QX_2D_Light& scene);
  virtual void SetMaskTexture(const gfx::TexturePtr& texture);
  // Forgets the painted mask: a fresh MaskId, no name, MaskFlag 1.
  virtual void ResetMask();

  // The float values this effect hands its effect for the frame, "Scale" included.
  virtual void SetParameters(EffectValues& values, const QX_2D_Light& scene) const;
  // Its textures besides "Mask" and "Background".
  virtual void SetTextures(gfx::Effect& effect) const {}

  // Whether a mask that the document names could not be found: the effect then leaves the picture as
  // it is instead of acting everywhere.
  bool MaskMissing() const { return maskMissing; }
  void SetMaskMissing(bool missing) { maskMissing = missing; }
  // The effect's technique for this frame: "Main" or "MainFX", or their "...Everywhere" forms when the
  // mask is white all over and the effect has them (see MaskIsFullEverywhere).
  const char* Technique() const;
  // Whether the mask to bind is white all over (measured when the mask is set).
  bool MaskFullEverywhere() const { return maskFullEverywhere; }
  // Whether this frame's drawing lays an opaque picture over the whole picture quad, reading nothing of
  // what was drawn before it: the slide's own picture under it would never be seen. Only kinds that draw
  // the picture quad through an opaque pass say so, and only while drawing "MainEverywhere".
  virtual bool HidesPicture() const { return false; }

  MediaSpeedParam Speed{0, 1.0f, 0.0f};
  MediaParamT<int32_t> FXMode{0};
  QX_HLSLEffectFile EffectFile;
  UINTSclaleTo<float> BrushScale{50, 0.02f, 0.0f};
  MediaQuad BrushQuad;
  MediaParamT<int32_t> Reserved{0};  // stored and copied; drawing does not read it
  Guid MaskId;
  qx_string MaskName;
  uint8_t MaskFlag = 1;

  // Runtime, shared by the copies.
  gfx::TexturePtr MaskTexture;
  gfx::EffectPtr Effect;
  EffectMesh BrushMesh;

 protected:
  QX_FX_Constructor(const QX_FX_Constructor& other);

  // A subclass writes its own fields, then the complete "QX_FX_Constructor" record through this.
  void TransferFXRecord(FieldIO& io);
  uint32_t fxRecordVersion = 3;

  // "Mask" and "Background", then the picture quad with technique "Main" or "MainFX".
  void DrawOverPicture(QX_2D_Light& scene);
  // FXMode 0: the brush mesh with "Main"; otherwise the picture quad with "MainFX".
  void DrawBrush(QX_2D_Light& scene);
  // For effects about a centre point (picture pixels): "Scale" becomes float4 (a / s, 1 / s, s / a, s)
  // and "Center" the point as fractions of the picture (SceneMetrics' picture size).
  void SetCentredParameters(EffectValues& values, const QX_2D_Light& scene, float centerX,
                            float centerY) const;
  // The mask to bind: the painted one, or a stand-in.
  gfx::TexturePtr MaskOrStandIn() const;
  void BindShared(QX_2D_Light& scene);
  // Makes Technique() current on the effect, falling back on the plain form when the effect lacks the
  // mask-less one.
  void SelectTechnique();
  // For HidesPicture of a kind whose "Main" pass, without a mask, is opaque and drawn over the picture
  // quad (DrawOverPicture): true when that pass is the one drawn this frame.
  bool DrawsOpaqueOverPicture() const;

  PictureQuad pictureQuad;
  bool maskMissing = false;
  bool maskFullEverywhere = false;
  gfx::TexturePtr maskStandIn;  // held, so that it is made once

 private:
  uint32_t abObjRecordVersion_ = 2;
};

// The render object of every screen effect: it draws and advances its copy of the constructor.
class QX_BrushObj : public QX_ABObj {
 public:
  // Looks the mask up by MaskId and loads the effect.
  explicit QX_BrushObj(std::unique_ptr<QX_FX_Constructor> owner);

  void Render(QX_2D_Light& scene) override { Effect().Render(scene); }
  void SyncBounds() override {}
  // Only a visible effect that has something to draw with takes a capture.
  bool NeedsSceneTexture() const override;
  bool HidesPicture() const override;
  int32_t Kind() const override { return 4; }
  void Advance(float time) override { Effect().Advance(time); }

  QX_FX_Constructor& Effect() { return static_cast<QX_FX_Constructor&>(Owner()); }
  const QX_FX_Constructor& Effect() const { return static_cast<const QX_FX_Constructor&>(Owner()); }
};

}  // namespace gk
