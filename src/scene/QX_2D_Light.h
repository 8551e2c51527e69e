#pragma once
// The scene of a slide: its background picture, its camera, the layout of the picture on the target,
// and the drawing services the slide's objects use (sprites, meshes, effect passes, scene capture).
// Background scenes with settings of their own derive from it (QX_2D_LightVariants.h).
#include <memory>
#include <vector>

#include "document/ArchiveTypes.h"
#include "document/QX_IOF_Item.h"
#include "platform/gfx/Resources.h"
#include "platform/math/Matrix.h"
#include "scene/DeviceResources.h"
#include "scene/QXM_Camera.h"
#include "scene/SceneLayout.h"

namespace gk {

class QX_ABObj;
struct FadeQuad;

// The two render-target textures that screen effects draw through: one holds what was drawn so far
// while the other is being drawn into.
struct CaptureTargets {
  gfx::TexturePtr current;
  gfx::TexturePtr textures[2];
  gfx::SurfacePtr savedRenderTarget;
  gfx::SurfacePtr savedDepthStencil;
  uint32_t width = 0, height = 0;
  int index = 0;
};

class QX_2D_Light : public QX_IOF_Item {
 public:
  QX_2D_Light() { recordVersion = 3; }
  ~QX_2D_Light() override;

  const char16_t* ClassName() const override { return u"QX_2D_Light"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // ---- playback, on the current device and ViewState ----
  // Loads the picture and the border texture from the current resource manager.
  virtual void Prepare();
  virtual void ResumeDeviceObjects();
  virtual void SuspendDeviceObjects();
  // The size of the surface the scene draws to (the back buffer's, unless a render target is pushed).
  virtual void SetTargetSize(int32_t width, int32_t height);
  virtual void SetPicturePosition(PicturePosition mode);
  // Camera update for application time t.
  virtual void Advance(float t);
  void ResetCamera() { Camera.ResetCamera(); }
  bool IsCameraActive() const { return Camera.IsCameraActive(); }
  virtual bool NeedsSceneTexture() const { return false; }
  // Whether any object draws after the background this frame (the slide says so before it draws; true
  // until then). A scene that redraws the finished slide may draw straight to the target without one.
  void SetObjectsDrawn(bool any) { objectsDrawn_ = any; }
  bool ObjectsDrawn() const { return objectsDrawn_; }
  // Picture reloaded from the Picture link, then laid out again.
  void ReloadPicture();

  // flag 0 clears the target first.
  virtual void DrawBackground(int flag);
  // Whether `first`, the first object to draw, hides the picture where it lies and the picture covers the
  // target: drawing the background under it would be wasted (the caller then leaves DrawBackground out).
  bool PictureHiddenBy(const QX_ABObj& first) const;
  // flag 0 draws the letterbox bars.
  virtual void DrawBorders(int flag);
  void DrawFade(FadeQuad& quad);
  // Draws the objects from the last to the first; n objects need the scene as a texture (capture begun
  // when n > 0). Each of them sees as SceneTexture everything drawn before it.
  void RenderObjects(std::vector<std::shared_ptr<QX_ABObj>>& objects, int n);

  // Scene capture.
  void BeginSceneCapture();
  // Swaps the pair: drawing goes on into the other texture; returns the one drawn so far.
  gfx::TexturePtr CaptureTexture();
  // Back to the saved render target; the pair's current texture holds the captured scene.
  CaptureTargets& EndSceneCapture(bool clear);

  // For objects that draw into a target of their own: lays the scene out on `target` (size of its
  // level 0) until PopRenderTarget. Pushes nest; every push is popped within the frame.
  void PushRenderTarget(const gfx::TexturePtr& target, PicturePosition mode);
  void PopRenderTarget();

  // ---- drawing services for objects ----
  // World := the ViewState identity, view and projection from the ViewState.
  void SetBaseTransforms();
  // World := object × CameraMatrix × ZoomMatrix × BaseMatrix.
  void SetWorld(const Matrix& object);
  gfx::TexturePtr& SceneTextureRef() { return SceneTexture; }
  uint32_t ImageWidth() const { return PictureInfo.width; }
  uint32_t ImageHeight() const { return PictureInfo.height; }
  const TextureInfo& PictureTexture() const { return PictureInfo; }
  int32_t TargetW() const { return TargetWidth; }
  int32_t TargetH() const { return TargetHeight; }

  ResourceKey Picture;  // the background picture's key in the resource table
  QXM_Camera Camera;

 protected:
  // A subclass writes its own fields, then the complete "QX_2D_Light" record through this.
  void TransferBaseRecord(FieldIO& io);
  uint32_t baseRecordVersion = 3;  // the version of that embedded record

  void LayoutTarget(PicturePosition mode, bool locked);
  void DrawQuad(const gfx::VertexBufferPtr& buffer, const gfx::TexturePtr& texture);
  // The pair of capture targets, made when a capture first needs them (a slide without effects never
  // holds two screen-sized textures).
  void MakeCaptureTargets();
  // Whether the background quad covers every pixel of the current target: nothing of the clear under it
  // would be left to see.
  bool PictureCoversTarget() const;

  gfx::VertexBufferPtr backgroundQuad;
  TextureInfo PictureInfo;
  gfx::TexturePtr SceneTexture;
  PicturePosition SavedMode = kPictureFit;
  PicturePosition PushedMode = kPictureFit;
  CaptureTargets captureTargets;
  int32_t TargetWidth = 0, TargetHeight = 0;
  bool TargetLocked = false;
  gfx::TexturePtr fallbackBorder;  // black, when the border image cannot be had
  bool capturing = false;
  bool captureTargetsMade = false;  // tried since the last resume (they may have failed)
  bool objectsDrawn_ = true;
};

}  // namespace gk
