#include "effects/QX_FlameLight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/ClassRegistry.h"
#include "effects/EffectDraw.h"
#include "effects/EffectResources.h"
#include "effects/KindEffect.h"
#include "params/ParamIO.h"
#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "scene/DeviceResources.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

namespace {

// The haze grid's cells across the picture. The shimmer's shapes are broad (a bump-map texel is a
// hundredth of the picture or more, and the bumps are smooth over several texels): carried linearly
// across a fortieth of the picture, the bend is within a small part of a pixel of the one worked out
// for every pixel, and the grid stays a few thousand triangles.
constexpr uint32_t kHazeCellsAcross = 40;
// The strength those cells are for (HazeStrength's default).
constexpr float kHazeStrengthOfGrid = 0.05f;

void FillQuad(const gfx::VertexBufferPtr& buffer, const EffectVertex (&quad)[4]) {
  gfx::FillBuffer(buffer, quad, sizeof quad);
}

}  // namespace

QX_FlameLight::QX_FlameLight() {
  recordVersion = 2;
  Fire.FirePattern.key = CommonResource(7);
  HazeBumpMap.key = CommonResource(62);
  HazeEffectFile.key = CommonResource(63);
}

void QX_FlameLight::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "ShowFire", ShowFire);
  TransferValue(io, "ShowHaze", ShowHaze);
  TransferValue(io, "FireOffset", FireOffset);
  if (version < 2) TransferSetValue(io, "FireSpeed", Fire.Speed);
  HazeBumpMap.Transfer(io, "HazeBumpMap");
  HazeEffectFile.Transfer(io, "HazeEffectFile");
  TransferSetValue(io, "HazeSpeed", HazeSpeed);
  TransferSetValue(io, "HazeStrength", HazeStrength);
  TransferSetValue(io, "HazeBumpScale", HazeBumpScale);
  if (version < 2) {
    TransferFileLink(io, "Unused1", version1Links_[0]);
    TransferFileLink(io, "Unused2", version1Links_[1]);
  } else {
    TransferItem(io, "Fire", Fire);
  }
  TransferBaseRecord(io);
}

std::array<float, 2> QX_FlameLight::FireBand() const {
  const float h = static_cast<float>(ImageHeight());
  const float k = 1.0f + 0.005f * static_cast<float>(FireOffset.value);
  return {(k - 0.65f) * h, k * h};
}

void QX_FlameLight::Prepare() {
  QX_2D_Light::Prepare();
  fireQuad_ = MakeEffectQuad();
  hazeQuad_ = MakeEffectQuad();
  aboveBandQuad_ = MakeEffectQuad();
  pictureBandQuad_ = MakeEffectQuad();
  HazeBumpTexture = HazeBumpMap.Empty() ? nullptr : GetTextureSet(HazeBumpMap.key).Current();
  if (!HazeBumpTexture) HazeBumpTexture = NoiseTexture();  // a shimmer of our own noise
  HazeEffect = KindEffect(CommonEffectKey(63));
  prepared_ = true;
  // Without a haze effect the scene is drawn without capture and without haze.
  if (!HazeEffect) ShowHaze.value = 0;
  UpdateQuads();
  Fire.SetMaskMissing(false);
  Fire.LoadEffect(nullptr);
}

void QX_FlameLight::SetTargetSize(int32_t width, int32_t height) {
  QX_2D_Light::SetTargetSize(width, height);
  UpdateQuads();
}

void QX_FlameLight::UpdateQuads() {
  const uint32_t pw = ImageWidth(), ph = ImageHeight();
  if (!fireQuad_ || !hazeQuad_ || !aboveBandQuad_ || !pictureBandQuad_) return;
  if (pw == quadWidth_ && ph == quadHeight_ && FireOffset.value == quadOffset_) return;
  quadWidth_ = pw;
  quadHeight_ = ph;
  quadOffset_ = FireOffset.value;
  const float w = static_cast<float>(pw), h = static_cast<float>(ph);
  HazeAspect = w > 0 ? h / w : 1.0f;
  FillQuad(hazeQuad_, {{0, h, 0, 0, 1}, {0, 0, 0, 0, 0}, {w, h, 0, 1, 1}, {w, 0, 0, 1, 0}});
  // The flames' texture runs from their top (v 0) to just above their foot (v 0.95).
  const auto band = FireBand();
  FillQuad(
      fireQuad_,
      {{0, band[0], 0, 0, 0}, {w, band[0], 0, 1, 0}, {0, band[1], 0, 0, 0.95f}, {w, band[1], 0, 1, 0.95f}});
  // For drawing the picture and the flames in one pass: the picture above the band (texture coordinates
  // over the picture), and the band down to the picture's foot (texture coordinates over the band).
  if (!(band[1] > band[0])) return;
  const float top = std::clamp(band[0], 0.0f, h), bottom = std::min(band[1], h);
  const float v0 = (top - band[0]) / (band[1] - band[0]), v1 = (bottom - band[0]) / (band[1] - band[0]);
  FillQuad(aboveBandQuad_,
           {{0, top, 0, 0, top / h}, {0, 0, 0, 0, 0}, {w, top, 0, 1, top / h}, {w, 0, 0, 1, 0}});
  FillQuad(pictureBandQuad_,
           {{0, top, 0, 0, v0}, {w, top, 0, 1, v0}, {0, bottom, 0, 0, v1}, {w, bottom, 0, 1, v1}});
}

void QX_FlameLight::UpdateHazeGrid() {
  const uint32_t pw = ImageWidth(), ph = ImageHeight();
  // A stronger haze bends further, and finer cells carry its bend as closely (to a fourth of the
  // picture-wide error per cell halved); square cells on the picture.
  const double stronger = std::max(HazeStrength.Scaled() / kHazeStrengthOfGrid, 1.0f);
  const auto nx = static_cast<uint32_t>(std::clamp(std::lround(kHazeCellsAcross * std::sqrt(stronger)),
                                                   static_cast<long>(kHazeCellsAcross), 128L));
  if (pw == 0 || ph == 0 || (pw == gridWidth_ && ph == gridHeight_ && nx == gridCellsAcross_)) return;
  const auto ny = static_cast<uint32_t>(std::clamp(std::lround(static_cast<double>(nx) * ph / pw), 1L,
                                                   static_cast<long>(4 * kHazeCellsAcross)));
  std::vector<EffectVertex> vertices;
  vertices.reserve((nx + 1) * (ny + 1));
  for (uint32_t j = 0; j <= ny; ++j)
    for (uint32_t i = 0; i <= nx; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(nx),
                  v = static_cast<float>(j) / static_cast<float>(ny);
      vertices.push_back({u * static_cast<float>(pw), v * static_cast<float>(ph), 0, u, v});
    }
  std::vector<uint16_t> indices;
  indices.reserve(nx * ny * 6);
  for (uint32_t j = 0; j < ny; ++j)
    for (uint32_t i = 0; i < nx; ++i) {
      const auto a = static_cast<uint16_t>(j * (nx + 1) + i), b = static_cast<uint16_t>(a + nx + 1);
      indices.insert(indices.end(), {a, static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(a + 1),
                                     static_cast<uint16_t>(b + 1), b});
    }
  if (!hazeGrid_.Set(vertices, indices)) return;
  gridWidth_ = pw;
  gridHeight_ = ph;
  gridCellsAcross_ = nx;
}

void QX_FlameLight::Advance(float t) {
  Fire.Advance(t);
  QX_2D_Light::Advance(t);
  if (!HazeEffect) return;
  HazeSpeed.AdvanceClock(t);
  const float clock = HazeSpeed.time;
  HazeEffect->SetFloat("stenght", HazeStrength.Scaled() * 0.05f);
  const float offset[2] = {clock, -clock};
  HazeEffect->SetFloatArray("Offset", offset, 2);
  const float f = HazeBumpScale.Scaled();
  const float scale[2] = {f, HazeAspect * f};
  HazeEffect->SetFloatArray("bump_scale", scale, 2);
}

bool QX_FlameLight::HazeWithoutCapture() const {
  return HazeOn() && !ObjectsDrawn() && ShowFire.value != 0 && HazeEffect &&
         HazeEffect->HasTechnique("BumpmapDistortGridFlames") && Fire.Effect && PictureInfo.texture &&
         ImageWidth() > 0 && ImageHeight() > 0 && FireBand()[0] < static_cast<float>(ImageHeight());
}

std::array<float, 4> QX_FlameLight::VisiblePicture() const {
  // The picture's layout and camera on the target are a scale and a shift: where the target's corners
  // fall on the picture, from where the picture's corners fall on the target.
  const Matrix wvp = CurrentViewState().WorldViewProjection();
  const float w = static_cast<float>(ImageWidth()), h = static_cast<float>(ImageHeight());
  const Vector3 origin = Vec3TransformCoord({0, 0, 0}, wvp), right = Vec3TransformCoord({w, 0, 0}, wvp),
                down = Vec3TransformCoord({0, h, 0}, wvp);
  const float ax = right.x - origin.x, ay = right.y - origin.y, bx = down.x - origin.x,
              by = down.y - origin.y;
  const float det = ax * by - ay * bx;
  std::array<float, 4> seen = {1, 1, 0, 0};
  for (const float x : {-1.0f, 1.0f})
    for (const float y : {-1.0f, 1.0f}) {
      const float dx = x - origin.x, dy = y - origin.y;
      const float u = (dx * by - dy * bx) / det, v = (ax * dy - ay * dx) / det;
      seen = {std::min(seen[0], u), std::min(seen[1], v), std::max(seen[2], u), std::max(seen[3], v)};
    }
  for (const float e : seen)
    if (!std::isfinite(e)) return {0, 0, 1, 1};
  return {std::max(seen[0], 0.0f), std::max(seen[1], 0.0f), std::min(seen[2], 1.0f), std::min(seen[3], 1.0f)};
}

bool QX_FlameLight::DrawHazeWithoutCapture() {
  gfx::Device* device = CurrentDevice();
  if (!device) return false;
  const float w = static_cast<float>(ImageWidth()), h = static_cast<float>(ImageHeight());
  const auto band = FireBand();
  // The flames are worked out only where the haze reads them: what the camera shows of the band, and
  // as far again as the haze bends (its two bump layers at most 0.8 from their middle, each way).
  const float reach = 1.6f * HazeStrength.Scaled() * 0.05f;
  const auto seen = VisiblePicture();
  const float bandHeight = (band[1] - band[0]) / h;
  const std::array<float, 4> visible = {seen[0] - reach, (seen[1] - reach - band[0] / h) / bandHeight,
                                        seen[2] + reach, (seen[3] + reach - band[0] / h) / bandHeight};
  // The flames' target as fine as the capture would make it: worked out for the picture stretched over
  // the whole target, as the capture lays it out.
  const auto mode = static_cast<PicturePosition>(CurrentViewState().PicturePosition);
  LayoutTarget(kPictureCapture, false);
  const gfx::TexturePtr flames = Fire.DrawAsEffectHeat(
      {{{0, band[0], 0}, {0, band[1], 0}, {w, band[0], 0}, {w, band[1], 0}}}, 0.95f, visible);
  LayoutTarget(mode, false);
  if (!flames) return false;
  // As the base draws the picture: opaque magenta first where it leaves any of the target uncovered.
  if (!PictureCoversTarget()) device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0xFFF00FFF, 1.0f, 0);
  UpdateHazeGrid();
  SetBaseTransforms();
  HazeEffect->SetTexture("Picture", PictureInfo.texture);
  HazeEffect->SetTexture("Flames", flames);
  HazeEffect->SetTexture("Bumpmap", HazeBumpTexture);
  // The band's top and 1 / its height, in picture texture coordinates.
  const float bandAt[2] = {band[0] / h, h / (band[1] - band[0])};
  HazeEffect->SetFloatArray("Band", bandAt, 2);
  HazeEffect->SetTechnique("BumpmapDistortGridFlames");
  DrawIndexedWithEffect(hazeGrid_, *HazeEffect);
  return true;
}

void QX_FlameLight::DrawBackground(int flag) {
  UpdateQuads();
  // Without the flames' target the picture and flames are drawn as below, and no haze this frame.
  if (HazeWithoutCapture() && DrawHazeWithoutCapture()) return;
  if (ShowFire.value != 0 && DrawPictureWithFlames()) return;
  QX_2D_Light::DrawBackground(0);
  if (ShowFire.value == 0) return;
  const float w = static_cast<float>(ImageWidth());
  const auto band = FireBand();
  Fire.DrawAsEffect(fireQuad_, {{{0, band[0], 0}, {0, band[1], 0}, {w, band[0], 0}, {w, band[1], 0}}}, 0.95f);
}

bool QX_FlameLight::DrawPictureWithFlames() {
  gfx::Device* device = CurrentDevice();
  const float w = static_cast<float>(ImageWidth()), h = static_cast<float>(ImageHeight());
  const auto band = FireBand();
  // A band entirely below the picture leaves nothing to draw together.
  if (!device || !PictureInfo.texture || !aboveBandQuad_ || !pictureBandQuad_ || quadWidth_ == 0 ||
      quadHeight_ == 0 || band[0] >= h)
    return false;
  // As the base draws the picture: opaque magenta first where it leaves any of the target uncovered.
  if (!PictureCoversTarget()) device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0xFFF00FFF, 1.0f, 0);
  SetWorld(Matrix{});
  if (!Fire.DrawAsEffectWithPicture({{{0, band[0], 0}, {0, band[1], 0}, {w, band[0], 0}, {w, band[1], 0}}},
                                    0.95f, pictureBandQuad_, PictureInfo.texture, ImageWidth(),
                                    ImageHeight()))
    return false;
  if (band[0] > 0) {
    SetWorld(Matrix{});
    device->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
    device->SetTextureStageState(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
    DrawQuad(aboveBandQuad_, PictureInfo.texture);
  }
  return true;
}

void QX_FlameLight::DrawBorders(int flag) {
  if (NeedsSceneTexture()) {
    // The capture holds the finished slide (it may already have ended after the last object). Without
    // capture targets (a device that could not make them) the slide went straight to the screen.
    CaptureTargets& pair = EndSceneCapture(false);
    SetBaseTransforms();
    if (HazeEffect && pair.current) {
      HazeEffect->SetTexture("SceneTex", pair.current);
      HazeEffect->SetTexture("Bumpmap", HazeBumpTexture);
      if (HazeEffect->HasTechnique("BumpmapDistortGrid")) {
        UpdateHazeGrid();
        HazeEffect->SetTechnique("BumpmapDistortGrid");
        DrawIndexedWithEffect(hazeGrid_, *HazeEffect);
      } else {
        HazeEffect->SetTechnique("BumpmapDistortLow2");
        DrawQuadWithEffect(hazeQuad_, *HazeEffect);
      }
    }
  }
  if (flag == 0) QX_2D_Light::DrawBorders(0);
}

GK_REGISTER_CLASS(QX_2D_Light, QX_FlameLight, "QX_FlameLight");

}  // namespace gk
