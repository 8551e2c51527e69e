#include "effects/QX_FireFX.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "effects/BrushGrid.h"
#include "effects/EffectResources.h"
#include "effects/KindEffect.h"
#include "params/ParamIO.h"
#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

namespace gk {

namespace {

// The heat target's side for a side of `pixels` on the screen: half of it, in steps of 8 texels so that a
// camera's slow zoom makes the target again only now and then.
uint32_t HeatTexels(float pixels) {
  const float half = std::clamp(std::ceil(pixels * 0.5f), 1.0f, 2048.0f);
  return (static_cast<uint32_t>(half) + 7u) & ~7u;
}

// How many pixels a quad of picture-pixel corners (top left, bottom left, top right, bottom right) spans
// across and down on the current render target, under the scene's camera and layout: its longer side
// of each pair.
std::array<float, 2> ScreenSpan(const std::array<Vector3, 4>& corners) {
  gfx::Device* device = CurrentDevice();
  gfx::SurfacePtr target;
  gfx::SurfaceDesc desc;
  if (!device || gfx::Failed(device->GetRenderTarget(0, &target)) || !target ||
      gfx::Failed(target->GetDesc(&desc)))
    return {0, 0};
  const Matrix wvp = CurrentViewState().WorldViewProjection();
  std::array<float, 8> at{};
  for (int i = 0; i < 4; ++i) {
    const Vector3 p = Vec3TransformCoord(corners[i], wvp);
    at[2 * i] = p.x * 0.5f * static_cast<float>(desc.width);
    at[2 * i + 1] = p.y * 0.5f * static_cast<float>(desc.height);
  }
  auto length = [&](int a, int b) {
    return std::hypot(at[2 * a] - at[2 * b], at[2 * a + 1] - at[2 * b + 1]);
  };
  return {std::max(length(0, 2), length(1, 3)), std::max(length(0, 1), length(2, 3))};
}

}  // namespace

QX_FireFX::QX_FireFX() {
  recordVersion = 3;
  EffectFile.key = CommonResource(92);
  Speed.SetScale(0.02f, 0.0f);
  Speed.SetValue(50);
  FirePattern.key = CommonResource(93);
  FireNoise.key = CommonResource(8);
}

void QX_FireFX::TransferBody(FieldIO& io, uint32_t version) {
  if (version >= 2) {
    if (version == 2) BrushQuad.Transfer(io, "BrushQuad");
    TransferSetValue(io, "FireColor1", FireColor1);
    TransferSetValue(io, "FireColor2", FireColor2);
    TransferSetValue(io, "FireOption", FireOption);
    FirePattern.Transfer(io, "FirePattern");
    FireNoise.Transfer(io, "FireNoise");
    if (version == 2) TransferValue(io, "Reserved", Reserved);
    TransferSetValue(io, "Density", Density);
    TransferSetValue(io, "Brightness", Brightness);
    TransferSetValue(io, "TextureSpan", TextureSpan);
  }
  TransferFXRecord(io);
}

void QX_FireFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(CommonEffectKey(92));
  PatternTexture = FirePattern.Empty() ? nullptr : GetTextureSet(FirePattern.key).Current();
  NoiseTexture = FireNoise.Empty() ? nullptr : GetTextureSet(FireNoise.key).Current();
  // Without its pictures the fire still burns: an even pattern shaped by the noise alone, over our
  // own noise.
  if (!PatternTexture) PatternTexture = WhiteMaskTexture();
  if (!NoiseTexture) NoiseTexture = gk::NoiseTexture();
  UpdateBrushMesh();
}

void QX_FireFX::UpdateBrushMesh() {
  // A span of 0 would put the pattern infinitely often across the brush: it is then spread once.
  const float span = TextureSpan.Scaled() > 0 ? TextureSpan.Scaled() : 1.0f;
  BuildBrushGrid(BrushMesh, BrushQuad, 8, GridCoordinates::Brush, 1.0f / span, 1.0f);
}

void QX_FireFX::NoiseOffsets(EffectValues& values) const {
  const float clock = Speed.time;
  values.Set("c11", {0.0f, 1.3f * clock});
  values.Set("c12", {0.0f, 2.1f * clock});
  values.Set("c13", {0.0f, 2.3f * clock});
}

void QX_FireFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  NoiseOffsets(values);
  const ViewState& view = CurrentViewState();
  if (view.PicturePosition == kPictureCapture)
    values.Set("bg_scale_factor", {1.0f, 1.0f});
  else
    values.Set("bg_scale_factor", {view.RatioX, view.RatioY});
  const auto cool = FireColor2.ToFloat3(), hot = FireColor1.ToFloat3();
  values.Set("ColorK1", {cool[0], cool[1], cool[2]});
  values.Set("ColorK2", {hot[0] - cool[0], hot[1] - cool[1], hot[2] - cool[2]});
  const float alpha = Timeline().OpacityFactor();
  values.Set("Brightness", {Brightness.Scaled() * alpha * alpha});
  values.Set("Density", {alpha * (Density.Scaled() + 1.0f) - 1.0f});
  // How far u runs across the brush, so that the flames can die down towards its sides.
  values.Set("TextureSpan", {TextureSpan.Scaled() > 0 ? TextureSpan.Scaled() : 1.0f});
}

void QX_FireFX::SetTextures(gfx::Effect& effect) const {
  effect.SetTexture("Noise", NoiseTexture);
  effect.SetTexture("Pattern", PatternTexture);
}

bool QX_FireFX::DrawHeat(const char* heatTechnique, const char* overTechnique,
                         const std::array<Vector3, 4>& corners, float spanU, float spanV, float heatRange,
                         const std::array<float, 4>& part) {
  gfx::Device* device = CurrentDevice();
  if (!device || !Effect || !Effect->HasTechnique(heatTechnique) || !Effect->HasTechnique(overTechnique))
    return false;
  const auto span = ScreenSpan(corners);
  if (!(span[0] >= 1.0f && span[1] >= 1.0f)) return false;
  const uint32_t w = HeatTexels(span[0]), h = HeatTexels(span[1]);
  if (!heat_.target || heat_.target->width != w || heat_.target->height != h)
    heat_.target = MakeRenderTargets(w, h, nullptr, 1);
  if (!heat_.target->Ready()) return false;

  // The part worked out, in whole texels: one more on each side, for the filtered reads at its edges.
  auto texel = [](float at, uint32_t size) {
    return static_cast<uint32_t>(std::clamp(at, 0.0f, static_cast<float>(size)));
  };
  const uint32_t x0 = texel(std::floor(part[0] * static_cast<float>(w)) - 1, w),
                 y0 = texel(std::floor(part[1] * static_cast<float>(h)) - 1, h);
  const uint32_t x1 = std::max(texel(std::ceil(part[2] * static_cast<float>(w)) + 1, w), x0 + 1),
                 y1 = std::max(texel(std::ceil(part[3] * static_cast<float>(h)) + 1, h), y0 + 1);
  // The target's quad over that part, straight in clip space: brush coordinates (0, 0) at the target's
  // top left, (spanU, spanV) at its bottom right.
  if (!heat_.quad && !(heat_.quad = MakeEffectQuad())) return false;
  const std::array<uint32_t, 4> covered = {x0, y0, std::min(x1, w), std::min(y1, h)};
  if (heat_.quadSpan[0] != spanU || heat_.quadSpan[1] != spanV || heat_.quadTexels != covered) {
    const float l = static_cast<float>(covered[0]) / static_cast<float>(w),
                t = static_cast<float>(covered[1]) / static_cast<float>(h),
                r = static_cast<float>(covered[2]) / static_cast<float>(w),
                b = static_cast<float>(covered[3]) / static_cast<float>(h);
    const EffectVertex quad[4] = {{2 * l - 1, 1 - 2 * t, 0, l * spanU, t * spanV},
                                  {2 * r - 1, 1 - 2 * t, 0, r * spanU, t * spanV},
                                  {2 * l - 1, 1 - 2 * b, 0, l * spanU, b * spanV},
                                  {2 * r - 1, 1 - 2 * b, 0, r * spanU, b * spanV}};
    if (!gfx::FillBuffer(heat_.quad, quad, sizeof quad)) return false;
    heat_.quadSpan[0] = spanU;
    heat_.quadSpan[1] = spanV;
    heat_.quadTexels = covered;
  }

  const gfx::TexturePtr& target = heat_.target->Current();
  gfx::SurfacePtr savedTarget, savedDepth, level;
  device->GetRenderTarget(0, &savedTarget);
  device->GetDepthStencilSurface(&savedDepth);
  target->GetSurfaceLevel(0, &level);
  device->SetRenderTarget(0, level);
  device->SetDepthStencilSurface(nullptr);
  Effect->SetFloat("HeatRange", heatRange);
  Effect->SetTechnique(heatTechnique);
  Effect->SetMatrix("WorldViewProj", Matrix{});
  uint32_t passes = 0;
  if (gfx::Succeeded(Effect->Begin(&passes, 0))) {
    for (uint32_t pass = 0; pass < passes; ++pass) {
      if (gfx::Failed(Effect->BeginPass(pass))) continue;
      device->SetFVF(gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1);
      device->SetStreamSource(0, heat_.quad, 0, sizeof(EffectVertex));
      device->DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, 0, 2);
      Effect->EndPass();
    }
    Effect->End();
  }
  device->SetRenderTarget(0, savedTarget);
  device->SetDepthStencilSurface(savedDepth);

  Effect->SetTechnique(overTechnique);
  Effect->SetTexture("Heat", target);
  const float heatSpan[2] = {spanU, spanV};
  Effect->SetFloatArray("HeatSpan", heatSpan, 2);
  return true;
}

void QX_FireFX::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  // The fire draws only inside its quad: an effect that took the capture hands the rest of the scene
  // on unchanged.
  if (FXMode.value != 0) DrawOverPicture(scene);
  EffectValues values;
  SetParameters(values, scene);
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  Effect->SetMatrix("ViewProj", CurrentViewState().PictureViewProjection());
  BindShared(scene);
  const float span = TextureSpan.Scaled() > 0 ? TextureSpan.Scaled() : 1.0f;
  // Denser flames run hotter than the pattern alone makes them.
  const float density = values.Find("Density") ? (*values.Find("Density"))[0] : 0.0f;
  const auto& q = BrushQuad.corners;
  const std::array<Vector3, 4> corners = {q[0].value, q[1].value, q[2].value, q[3].value};
  if (!DrawHeat("MainHeat", "MainOver", corners, 1.0f / span, 1.0f, 1.25f * std::max(1.0f + density, 1.0f)))
    Effect->SetTechnique("Main");
  DrawIndexedWithEffect(BrushMesh, *Effect);
}

void QX_FireFX::DrawAsEffect(const gfx::VertexBufferPtr& quad, const std::array<Vector3, 4>& corners,
                             float vMax) {
  if (!Effect) return;
  EffectValues values;
  NoiseOffsets(values);
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  Effect->SetMatrix("ViewProj", CurrentViewState().PictureViewProjection());
  if (!DrawHeat("AsEffectHeat", "AsEffectOver", corners, 1.0f, vMax, 1.25f)) {
    Effect->SetTechnique("AsEffect");
    DrawQuadWithEffect(quad, *Effect);
    return;
  }
  // The coloured flames lie in the target as they are laid over the picture: one filtered copy over the
  // band, its texture coordinates running over the whole target.
  if (!heat_.overQuad) {
    if (!(heat_.overQuad = MakeEffectQuad())) return;
    heat_.overFilled = false;
  }
  const auto same = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  if (!heat_.overFilled || !std::equal(corners.begin(), corners.end(), heat_.overCorners.begin(), same)) {
    const auto& c = corners;
    const EffectVertex over[4] = {{c[0].x, c[0].y, c[0].z, 0, 0},
                                  {c[2].x, c[2].y, c[2].z, 1, 0},
                                  {c[1].x, c[1].y, c[1].z, 0, 1},
                                  {c[3].x, c[3].y, c[3].z, 1, 1}};
    if (!gfx::FillBuffer(heat_.overQuad, over, sizeof over)) return;
    heat_.overCorners = corners;
    heat_.overFilled = true;
  }
  DrawQuadWithEffect(heat_.overQuad, *Effect);
}

bool QX_FireFX::DrawAsEffectWithPicture(const std::array<Vector3, 4>& corners, float vMax,
                                        const gfx::VertexBufferPtr& pictureQuad,
                                        const gfx::TexturePtr& picture, uint32_t pictureWidth,
                                        uint32_t pictureHeight) {
  if (!Effect || !pictureQuad || !picture || pictureWidth == 0 || pictureHeight == 0) return false;
  EffectValues values;
  NoiseOffsets(values);
  values.Set("PictureScale",
             {1.0f / static_cast<float>(pictureWidth), 1.0f / static_cast<float>(pictureHeight)});
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  Effect->SetMatrix("ViewProj", CurrentViewState().PictureViewProjection());
  if (!DrawHeat("AsEffectHeat", "AsEffectWithPicture", corners, 1.0f, vMax, 1.25f)) return false;
  Effect->SetTexture("Picture", picture);
  DrawQuadWithEffect(pictureQuad, *Effect);
  return true;
}

gfx::TexturePtr QX_FireFX::DrawAsEffectHeat(const std::array<Vector3, 4>& corners, float vMax,
                                            const std::array<float, 4>& visible) {
  if (!Effect) return nullptr;
  EffectValues values;
  NoiseOffsets(values);
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  if (!DrawHeat("AsEffectHeat", "AsEffectWithPicture", corners, 1.0f, vMax, 1.25f, visible)) return nullptr;
  return heat_.target->Current();
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_FireFX, "QX_FireFX");

}  // namespace gk
