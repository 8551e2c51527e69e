#include "scene/ShaderBackground.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/Device.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

void ShaderBackgroundScene::Prepare() {
  QX_2D_Light::Prepare();
  effect_.reset();
  if (gfx::Device* device = CurrentDevice()) {
    if (const gfx::EffectDescription* description = gfx::EffectLibrary::Find(EffectKey()))
      effect_ = gfx::EffectLibrary::CreateFromDescription(*device, *description);
  }
  PrepareScene();
}

void ShaderBackgroundScene::Advance(float t) {
  QX_2D_Light::Advance(t);
  // The same clock as every speed parameter: steps of at most 0.2 s, scaled by the speed; time that
  // runs backwards adds nothing.
  if (!started_ || lastTime_ > t) lastTime_ = t;
  started_ = true;
  const float step = std::min(t - lastTime_, 0.2f) * std::clamp(ClockSpeed(), 0.0f, 100.0f);
  clock_ += step;
  // A clock of days loses float precision; the looks repeat long before.
  if (clock_ > 86400.0f) clock_ -= 86400.0f;
  lastTime_ = t;
}

void ShaderBackgroundScene::DrawBackground(int flag) {
  gfx::Device* device = CurrentDevice();
  if (!device || !effect_ || !PictureInfo.texture || !backgroundQuad) {
    QX_2D_Light::DrawBackground(flag);
    return;
  }
  SetWorld(Matrix{});
  if (flag == 0) device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0xFFF00FFF, 1.0f, 0);
  gfx::Effect& effect = *effect_;
  effect.SetMatrix("WorldViewProj", CurrentViewState().WorldViewProjection());
  effect.SetTexture("Picture", PictureInfo.texture);
  const float size[2] = {static_cast<float>(PictureInfo.width), static_cast<float>(PictureInfo.height)};
  effect.SetFloatArray("PictureSize", size, 2);
  effect.SetFloat("Time", clock_);
  SetParameters(effect);

  uint32_t passes = 0;
  if (gfx::Failed(effect.Begin(&passes, 0))) {
    QX_2D_Light::DrawBackground(1);
    return;
  }
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (gfx::Failed(effect.BeginPass(pass))) continue;
    DrawQuad(backgroundQuad, PictureInfo.texture);
    effect.EndPass();
  }
  effect.End();
}

gfx::EffectDescription BackgroundEffect(const char* fragment, std::vector<gfx::EffectSamplerDescription> samplers) {
  static const char* const kStage =
#include "scene/shaders/common/background.glsl"
      ;
  gfx::EffectPassDescription pass;
  pass.source = std::string(kStage) + fragment;
  pass.renderStates = {{gfx::D3DRS_ALPHABLENDENABLE, 0}, {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}};
  pass.samplers = std::move(samplers);
  pass.samplers.push_back({"Picture", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR});
  gfx::EffectDescription description;
  description.techniques.push_back({"Main", {pass}});
  return description;
}

gfx::TexturePtr TextureFromRgba(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  gfx::Device* device = CurrentDevice();
  if (!device || w == 0 || h == 0 || rgba.size() < size_t{w} * h * 4) return nullptr;
  gfx::TexturePtr texture;
  if (gfx::Failed(device->CreateTexture(w, h, 1, 0, gfx::D3DFMT_A8R8G8B8, gfx::D3DPOOL_MANAGED, &texture)) || !texture)
    return nullptr;
  gfx::LockedRect locked;
  if (gfx::Failed(texture->LockRect(0, &locked, nullptr, 0)) || !locked.bits) return nullptr;
  for (uint32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch);
    const uint8_t* p = &rgba[size_t{y} * w * 4];
    for (uint32_t x = 0; x < w; ++x, p += 4)
      row[x] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  texture->UnlockRect(0);
  return texture;
}

float Hash01(uint32_t a, uint32_t b) {
  uint32_t x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return static_cast<float>(x >> 8) / 16777216.0f;
}

}  // namespace gk
