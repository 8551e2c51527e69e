/*
 * Implements the slide scene. It loads the background picture and the bar textures, sets the
 * device's fixed states, lays the picture out on the current target, and draws the background, the
 * bars and fades. RenderObjects draws objects from back to front. Objects that need the scene as a
 * texture are fed from a pair of capture textures, which BeginSceneCapture, CaptureTexture and
 * EndSceneCapture switch between and restore. PushRenderTarget and PopRenderTarget save the
 * replaced target sizes on the current show's stack. SuspendDeviceObjects releases the capture
 * textures, and after ResumeDeviceObjects they are remade on the next capture.
 */
#include "scene/QX_2D_Light.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/PictureSize.h"
#include "params/QX_ABObj.h"
#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "scene/PictureLink.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneContext.h"
#include "scene/ShowContext.h"
#include "scene/ViewState.h"

namespace gk {

using namespace gfx;

namespace {

// Field order must match the FVF: position, then one texture coordinate.
struct PosTexVertex {  // D3DFVF_XYZ | D3DFVF_TEX1
  float x, y, z, u, v;
};
// Pretransformed vertex: x and y are already pixels and rhw is 1, so fades bypass the world, view
// and projection transforms.
struct FadeVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
  float x, y, z, rhw;
  uint32_t color;
};
constexpr uint32_t kPosTexFvf = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr uint32_t kFadeFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The sizes of the targets that pushed render targets replaced, innermost last: the current show's.
std::vector<std::pair<int32_t, int32_t>>& TargetStack() {
  // The stack belongs to the show, so every scene drawing in the same show shares it.
  return CurrentShow().targets;
}

VertexBufferPtr MakeBuffer(Device& device, uint32_t bytes, uint32_t fvf) {
  VertexBufferPtr buffer;
  // A managed-pool buffer. On failure this returns null, and every caller checks for that and
  // skips its draw.
  if (Failed(device.CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer)))
    return nullptr;
  return buffer;
}

}  // namespace

QX_2D_Light::~QX_2D_Light() = default;

void QX_2D_Light::TransferBody(FieldIO& io, uint32_t version) {
  // Older records keep the defaults: no picture before version 2, and the default camera before
  // version 3.
  if (version > 1) TransferFileLink(io, "Picture", Picture);
  if (version > 2) TransferItem(io, "Camera", Camera);
}

void QX_2D_Light::TransferBaseRecord(FieldIO& io) {
  // The qualified call runs this class's TransferBody even when a subclass overrides it. The
  // embedded record carries baseRecordVersion, not the subclass's own version.
  TransferRecord(io, "base", u"QX_2D_Light", baseRecordVersion,
                 [&](uint32_t v) { QX_2D_Light::TransferBody(io, v); });
}

void QX_2D_Light::Prepare() {
  Device* device = CurrentDevice();
  if (!device) return;
  // Made before ReloadPicture, which fills it with the picture's quad.
  backgroundQuad = MakeBuffer(*device, 4 * sizeof(PosTexVertex), kPosTexFvf);
  ReloadPicture();

  ViewState& vs = CurrentViewState();
  TexturePtr border = GetTextureSet(Camera.BorderImage).Current();
  if (!border) {
    // The bars must be black even when the border image is missing.
    if (!fallbackBorder &&
        Succeeded(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &fallbackBorder))) {
      LockedRect locked;
      if (Succeeded(fallbackBorder->LockRect(0, &locked, nullptr, 0))) {
        // Rows are addressed through the pitch, since a locked row may be wider than two texels.
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 2; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                0xFF000000;
        fallbackBorder->UnlockRect(0);
      }
    }
    border = fallbackBorder;
  }
  // All four bars get the same texture.
  for (auto& t : vs.BorderTextures) t = border;
}

void QX_2D_Light::ReloadPicture() {
  const TextureSet& set = GetTextureSet(Picture);
  // Reset first, so a picture that cannot be had leaves no texture and a size of 0. DrawBackground
  // then draws the slide black.
  PictureInfo = TextureInfo{};
  if (!set.Empty()) {
    // Only the set's first texture is drawn.
    PictureInfo.texture = set.textures.front();
    PictureInfo.width = set.width;
    PictureInfo.height = set.height;
    PictureInfo.aspect = set.aspect;
  } else if (const QX_DocResManager* manager = QX_DocResManager::Current();
             manager && !PictureLinkResolves(*manager, Picture)) {
    // A damaged picture has said why already; a link to nothing says so here.
    ReportUnresolvedPicture(Picture);
  }
  SceneTexture = PictureInfo.texture;
  if (backgroundQuad) {
    const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
    // A triangle strip in picture pixels, with v = 0 at y = 0. A 640x480 picture spans 0..640 by
    // 0..480 in picture space.
    const PosTexVertex v[4] = {{0, h, 0, 0, 1}, {0, 0, 0, 0, 0}, {w, h, 0, 1, 1}, {w, 0, 0, 1, 0}};
    FillBuffer(backgroundQuad, v, sizeof v);
  }
  // The picture is laid out again only once a target size is known; both values are 0 before the
  // first SetTargetSize.
  if (TargetWidth > 0 && TargetHeight > 0) SetTargetSize(TargetWidth, TargetHeight);
}

void QX_2D_Light::ResumeDeviceObjects() {
  Device* device = CurrentDevice();
  if (!device) return;
  // Fixed states for the whole scene: no depth test, no lighting, linear mirrored sampling, and
  // one texture stage that passes the texture colour through.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device->SetRenderState(D3DRS_LIGHTING, 0);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  if (auto* manager = QX_DocResManager::Current()) manager->ResumeDeviceResources();

  // Dropping the pair and clearing captureTargetsMade lets the next BeginSceneCapture remake it at
  // the current back-buffer size.
  for (auto& t : captureTargets.textures) t.reset();
  captureTargets.current.reset();
  captureTargets.width = captureTargets.height = 0;
  captureTargetsMade = false;
}

void QX_2D_Light::MakeCaptureTargets() {
  Device* device = CurrentDevice();
  if (!device || captureTargetsMade) return;
  // Set before trying, so a failed creation is not retried every frame until the next resume.
  captureTargetsMade = true;
  int32_t w = 0, h = 0;
  BackBufferSize(*device, w, h);
  if (w > 0 && h > 0) {
    bool ok = true;
    // The && stops further creations after the first failure. The else branch then releases the
    // pair, so it is either complete or empty.
    for (auto& t : captureTargets.textures)
      ok =
          ok && Succeeded(device->CreateTexture(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1,
                                                D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t));
    if (ok) {
      SurfaceDesc desc;
      // The size is read back from the texture rather than assumed from the back buffer.
      captureTargets.textures[0]->GetLevelDesc(0, &desc);
      captureTargets.width = desc.width;
      captureTargets.height = desc.height;
      captureTargets.index = 0;
      captureTargets.current = captureTargets.textures[0];
    } else {
      for (auto& t : captureTargets.textures) t.reset();
    }
  }
}

void QX_2D_Light::SuspendDeviceObjects() {
  // The resource table's render targets (glow, mask surfaces) go too; effects and fonts are told.
  if (auto* manager = QX_DocResManager::Current()) manager->SuspendDeviceResources();
  for (auto& t : captureTargets.textures) t.reset();
  captureTargets.current.reset();
  // The saved surfaces go as well, and capturing is cleared, so no capture is left open against
  // released surfaces.
  captureTargets.savedRenderTarget.reset();
  captureTargets.savedDepthStencil.reset();
  SceneTexture.reset();
  capturing = false;
  captureTargetsMade = false;
}

void QX_2D_Light::LayoutTarget(PicturePosition mode, bool locked) {
  // Without a device, the back-buffer size falls back to the target size.
  int32_t bw = TargetWidth, bh = TargetHeight;
  if (Device* device = CurrentDevice()) BackBufferSize(*device, bw, bh);
  CurrentViewState().Layout(PictureInfo.width, PictureInfo.height, TargetWidth, TargetHeight, mode, locked,
                            bw, bh);
}

void QX_2D_Light::SetTargetSize(int32_t width, int32_t height) {
  // While a target is pushed, the pushed size stays in force and the sizes passed in are ignored
  // until the last pop.
  if (!TargetLocked) {
    TargetWidth = width;
    TargetHeight = height;
  }
  ViewState& vs = CurrentViewState();
  LayoutTarget(static_cast<PicturePosition>(vs.PicturePosition), TargetLocked);

  int32_t bw = TargetWidth, bh = TargetHeight;
  if (Device* device = CurrentDevice()) BackBufferSize(*device, bw, bh);
  // A second layout, always in fit mode whatever the current position, gives the quad and the
  // picture size that objects use.
  const SceneLayout fit = ComputeSceneLayout(PictureInfo.width, PictureInfo.height, TargetWidth, TargetHeight,
                                             kPictureFit, false, bw, bh);
  SceneMetrics& m = CurrentSceneMetrics();
  // Back buffer over target. A back buffer of 1920 and a target of 960 give ScaleX 2. max(...,1)
  // prevents division by zero before a size is set.
  m.ScaleX = static_cast<float>(bw) / static_cast<float>(std::max(TargetWidth, 1));
  m.ScaleY = static_cast<float>(bh) / static_cast<float>(std::max(TargetHeight, 1));
  // Vertices in the same order as the background strip: x, y, z = 1, then u and v.
  m.FitQuad = {{{fit.x0, fit.y1, 1, 0, 1},
                {fit.x0, fit.y0, 1, 0, 0},
                {fit.x1, fit.y1, 1, 1, 1},
                {fit.x1, fit.y0, 1, 1, 0}}};
  // The layout's picture size: the picture's own, or the fallback size of a slide without one, so that
  // the objects are placed in the rectangle the background is laid out in.
  m.PictureWidth = fit.pictureWidth;
  m.PictureHeight = fit.pictureHeight;
  CurrentPictureSize() = {fit.pictureWidth, fit.pictureHeight};
}

void QX_2D_Light::SetPicturePosition(PicturePosition mode) {
  // EndSceneCapture lays out again with SavedMode. BeginSceneCapture overwrites it with the
  // current position.
  SavedMode = mode;
  LayoutTarget(mode, false);
  // Rebuilds the scene metrics and the picture size for the new layout.
  SetTargetSize(TargetWidth, TargetHeight);
}

void QX_2D_Light::Advance(float t) {
  // The camera's pose for this frame goes into the ViewState, which SetWorld's matrices use.
  CurrentViewState().SetCamera(Camera.Update(t));
}

void QX_2D_Light::SetBaseTransforms() {
  Device* device = CurrentDevice();
  if (!device) return;
  const ViewState& vs = CurrentViewState();
  device->SetTransform(D3DTS_WORLD, vs.Identity);
  device->SetTransform(D3DTS_VIEW, vs.View);
  device->SetTransform(D3DTS_PROJECTION, vs.Projection);
}

void QX_2D_Light::SetWorld(const Matrix& object) {
  Device* device = CurrentDevice();
  if (!device) return;
  const ViewState& vs = CurrentViewState();
  device->SetTransform(D3DTS_WORLD, vs.World(object));
  device->SetTransform(D3DTS_VIEW, vs.View);
  device->SetTransform(D3DTS_PROJECTION, vs.Projection);
}

void QX_2D_Light::DrawQuad(const VertexBufferPtr& buffer, const TexturePtr& texture) {
  Device* device = CurrentDevice();
  if (!device || !buffer) return;
  device->SetTexture(0, texture);
  device->SetVertexShader(nullptr);
  device->SetFVF(kPosTexFvf);
  device->SetStreamSource(0, buffer, 0, sizeof(PosTexVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void QX_2D_Light::DrawBackground(int flag) {
  Device* device = CurrentDevice();
  if (!device) return;
  // An identity object matrix, so the camera and zoom still move the background.
  SetWorld(Matrix{});
  if (!PictureInfo.texture) {
    // No picture: the slide is black (objects may still draw over it).
    if (flag == 0) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    return;
  }
  // Opaque magenta shows only where nothing at all is drawn (the picture is drawn without blending:
  // where it covers the whole target, nothing of the clear would stay).
  if (flag == 0 && !PictureCoversTarget()) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFF00FFF, 1.0f, 0);
  // The picture is drawn opaque, with its alpha ignored.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DrawQuad(backgroundQuad, PictureInfo.texture);
}

bool QX_2D_Light::PictureHiddenBy(const QX_ABObj& first) const {
  // The checks run cheapest first; PictureCoversTarget reads the target and transforms four
  // corners.
  return PictureInfo.texture && first.HidesPicture() && PictureCoversTarget();
}

void QX_2D_Light::DrawBorders(int flag) {
  Device* device = CurrentDevice();
  if (flag != 0 || !device) return;
  ViewState& vs = CurrentViewState();
  // Made once per ViewState and refilled every frame.
  if (!vs.borderBuffer) vs.borderBuffer = MakeBuffer(*device, 16 * sizeof(PosTexVertex), kPosTexFvf);
  if (!vs.borderBuffer) return;
  PosTexVertex v[16];
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 4; ++c) {
      const auto& quad = vs.BorderQuads[q];
      // Four quads of four vertices each, copied from the ViewState's layout.
      v[q * 4 + c] = {quad.xyz[c][0], quad.xyz[c][1], quad.xyz[c][2], quad.uv[c][0], quad.uv[c][1]};
    }
  if (!FillBuffer(vs.borderBuffer, v, sizeof v)) return;
  SetWorld(Matrix{});
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetVertexShader(nullptr);
  device->SetFVF(kPosTexFvf);
  device->SetStreamSource(0, vs.borderBuffer, 0, sizeof(PosTexVertex));
  for (uint32_t q = 0; q < 4; ++q) {
    // Each quad is its own two-triangle strip, starting at vertex q*4. A bar without a texture
    // falls back to black.
    device->SetTexture(0, vs.BorderTextures[q] ? vs.BorderTextures[q] : fallbackBorder);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, q * 4, 2);
  }
}

bool QX_2D_Light::PictureCoversTarget() const {
  Device* device = CurrentDevice();
  if (!device || !backgroundQuad || PictureInfo.width == 0 || PictureInfo.height == 0) return false;
  SurfacePtr target;
  SurfaceDesc desc;
  if (Failed(device->GetRenderTarget(0, &target)) || !target || Failed(target->GetDesc(&desc))) return false;
  if (desc.width == 0 || desc.height == 0) return false;
  // The picture's corners on the target, in pixels (y down), in the order they go round the quad.
  const Matrix wvp = CurrentViewState().WorldViewProjection();
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  const float W = static_cast<float>(desc.width), H = static_cast<float>(desc.height);
  const float picture[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  float corner[4][2];
  for (int i = 0; i < 4; ++i) {
    const float x = picture[i][0], y = picture[i][1];
    // The picture lies at z = 0, so the third matrix row drops out of every product.
    const float cx = x * wvp.m[0][0] + y * wvp.m[1][0] + wvp.m[3][0];
    const float cy = x * wvp.m[0][1] + y * wvp.m[1][1] + wvp.m[3][1];
    const float cz = x * wvp.m[0][2] + y * wvp.m[1][2] + wvp.m[3][2];
    const float cw = x * wvp.m[0][3] + y * wvp.m[1][3] + wvp.m[3][3];
    if (!(cw > 1e-6f)) return false;  // behind the eye, or a degenerate transform: clear as always
    if (!(cz / cw > 1e-4f && cz / cw < 1 - 1e-4f)) return false;  // cut away by the depth range
    corner[i][0] = (cx / cw + 1) * 0.5f * W;
    corner[i][1] = (1 - cy / cw) * 0.5f * H;
  }
  // Every pixel centre of the target must lie well inside the (convex) quad: the four outermost centres.
  const float centres[4][2] = {{0.5f, 0.5f}, {W - 0.5f, 0.5f}, {W - 0.5f, H - 0.5f}, {0.5f, H - 0.5f}};
  // The shoelace sum gives twice the signed area. Its sign records the winding, so a mirroring
  // transform is handled as well.
  float turn = 0;
  for (int i = 0; i < 4; ++i) {
    const float* a = corner[i];
    const float* b = corner[(i + 1) % 4];
    turn += a[0] * b[1] - b[0] * a[1];
  }
  // Less than half a pixel of area means a degenerate quad.
  if (!(std::abs(turn) > 1.0f)) return false;
  const float sign = turn > 0 ? 1.0f : -1.0f;
  constexpr float kMarginPixels = 0.05f;
  for (int i = 0; i < 4; ++i) {
    const float* a = corner[i];
    const float* b = corner[(i + 1) % 4];
    const float ex = b[0] - a[0], ey = b[1] - a[1];
    const float length = std::sqrt(ex * ex + ey * ey);
    if (!(length > 0)) return false;
    for (const auto& c : centres) {
      // The signed distance from a centre to the edge's line, positive on the inside. For an
      // untransformed picture the corners are (0,0), (W,0), (W,H), (0,H): turn = 2WH > 0, and the
      // centre (0.5, 0.5) lies 0.5 px inside the top edge, which passes the 0.05 margin.
      const float distance = sign * (ex * (c[1] - a[1]) - ey * (c[0] - a[0])) / length;
      if (!(distance >= kMarginPixels)) return false;
    }
  }
  return true;
}

void QX_2D_Light::DrawFade(FadeQuad& quad) {
  Device* device = CurrentDevice();
  if (!device) return;
  // A quad of alpha 0 blends to exactly what is under it.
  if ((quad.color >> 24) == 0) return;
  if (!quad.buffer) quad.buffer = MakeBuffer(*device, 4 * sizeof(FadeVertex), kFadeFvf);
  FadeVertex v[4];
  // Corner positions are used as target pixels, at z 0 with rhw 1.
  for (int i = 0; i < 4; ++i) v[i] = {quad.corners[i][0], quad.corners[i][1], 0, 1, quad.color};
  if (!FillBuffer(quad.buffer, v, sizeof v)) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Colour and alpha come from the vertices. The lines after the draw set both back to the
  // texture, so later textured draws take their colour from the texture again.
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetVertexShader(nullptr);
  device->SetFVF(kFadeFvf);
  device->SetStreamSource(0, quad.buffer, 0, sizeof(FadeVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void QX_2D_Light::RenderObjects(std::vector<std::shared_ptr<QX_ABObj>>& objects, int n) {
  SceneTexture = PictureInfo.texture;
  // Reverse iteration: the last object in the list draws first.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    QX_ABObj* object = it->get();
    if (!object) continue;
    if (object->NeedsSceneTexture()) {
      // n counts the objects that still need the scene. With n = 2, the first one takes
      // CaptureTexture (n becomes 1) while drawing goes on into the other texture. The second one
      // (n becomes 0) ends the capture and receives the texture holding everything drawn so far.
      // It then draws on the restored target.
      --n;
      if (!capturing) {
        SceneTexture = PictureInfo.texture;  // no capture targets on this device
      } else if (n > 0) {
        SceneTexture = CaptureTexture();
      } else {
        SceneTexture = EndSceneCapture(false).current;
      }
    }
    if (object->Enabled()) object->Render(*this);
    // Reset after every object, so a capture texture given to one object is not seen by the next.
    SceneTexture = PictureInfo.texture;
  }
  if (capturing) EndSceneCapture(false);  // a count that did not match the objects
}

void QX_2D_Light::BeginSceneCapture() {
  Device* device = CurrentDevice();
  // A begin while a capture is already running does nothing.
  if (!device || capturing) return;
  MakeCaptureTargets();
  // Without capture textures no capture starts, and RenderObjects hands objects the picture
  // instead.
  if (!captureTargets.current) return;
  SavedMode = static_cast<PicturePosition>(CurrentViewState().PicturePosition);
  device->GetRenderTarget(0, &captureTargets.savedRenderTarget);
  device->GetDepthStencilSurface(&captureTargets.savedDepthStencil);
  SurfacePtr level;
  captureTargets.current->GetSurfaceLevel(0, &level);
  device->SetRenderTarget(0, level);
  // Capture draws without a depth buffer.
  device->SetDepthStencilSurface(nullptr);
  capturing = true;
  // The scene is laid out for the capture texture until EndSceneCapture restores SavedMode.
  LayoutTarget(kPictureCapture, false);
}

TexturePtr QX_2D_Light::CaptureTexture() {
  Device* device = CurrentDevice();
  if (!device || !capturing) return PictureInfo.texture;
  // The index alternates between 0 and 1. The new current texture is cleared to black and drawn
  // into, while the one drawn so far is returned.
  captureTargets.index = (captureTargets.index + 1) % 2;
  captureTargets.current = captureTargets.textures[captureTargets.index];
  SurfacePtr level;
  captureTargets.current->GetSurfaceLevel(0, &level);
  device->SetRenderTarget(0, level);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  return captureTargets.textures[(captureTargets.index + 1) % 2];
}

CaptureTargets& QX_2D_Light::EndSceneCapture(bool clear) {
  Device* device = CurrentDevice();
  if (!device || !capturing) return captureTargets;
  // Cleared first, so a second end returns the pair unchanged.
  capturing = false;
  LayoutTarget(SavedMode, false);
  device->SetRenderTarget(0, captureTargets.savedRenderTarget);
  device->SetDepthStencilSurface(captureTargets.savedDepthStencil);
  captureTargets.savedRenderTarget.reset();
  captureTargets.savedDepthStencil.reset();
  // With clear set, the restored target's colour and depth are wiped.
  if (clear) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  return captureTargets;
}

void QX_2D_Light::PushRenderTarget(const TexturePtr& target, PicturePosition mode) {
  SurfaceDesc desc;
  // If the texture or its level description cannot be had, nothing is pushed or changed.
  if (!target || Failed(target->GetLevelDesc(0, &desc))) return;
  // PopRenderTarget lays out again with this mode.
  PushedMode = static_cast<PicturePosition>(CurrentViewState().PicturePosition);
  // Saves the size being replaced, not the new one.
  TargetStack().emplace_back(TargetWidth, TargetHeight);
  TargetLocked = true;
  TargetWidth = static_cast<int32_t>(desc.width);
  TargetHeight = static_cast<int32_t>(desc.height);
  LayoutTarget(mode, true);
}

void QX_2D_Light::PopRenderTarget() {
  auto& stack = TargetStack();
  if (stack.empty()) return;  // an unbalanced pop changes nothing
  TargetWidth = stack.back().first;
  TargetHeight = stack.back().second;
  stack.pop_back();
  // The size stays locked until the outermost pop.
  if (stack.empty()) TargetLocked = false;
  LayoutTarget(PushedMode, false);
}

// Registers the class under its stored name, so documents can create it by that name.
GK_REGISTER_CLASS(QX_2D_Light, QX_2D_Light, "QX_2D_Light");

}  // namespace gk
