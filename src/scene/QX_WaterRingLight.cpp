#include "scene/QX_WaterRingLight.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"

namespace gk {

namespace {

const gfx::EffectKey kWaterRingsEffect{"glimmerkit/water_rings.fx", 1};

const gfx::EffectRegistrar registrar(kWaterRingsEffect, [] {
  return BackgroundEffect(
#include "scene/shaders/water_rings/main.glsl"
  );
});

constexpr float kLifeSeconds = 3.0f;

}  // namespace

void QX_WaterRingLight::TransferBody(FieldIO& io, uint32_t version) {
  if (version > 1) {
    io.UInt("Drops", Drops);
    io.UInt("RingRadius", RingRadius);
    io.UInt("RingWidth", RingWidth);
    io.UInt("AreaTop", AreaTop);
    io.UInt("AreaBottom", AreaBottom);
    io.UInt("Crests", Crests);
    io.UInt("Speed", Speed);
    io.UInt("Strength", Strength);
    io.UInt("Highlight", Highlight);
  }
  io.Int("Flatten", Flatten);
  TransferBaseRecord(io);
}

const gfx::EffectKey& QX_WaterRingLight::EffectKey() const {
  return kWaterRingsEffect;
}

float QX_WaterRingLight::DropLife() const {
  return kLifeSeconds;
}

std::vector<QX_WaterRingLight::Drop> QX_WaterRingLight::CurrentDrops() const {
  std::vector<Drop> drops;
  const uint32_t n = std::min<uint32_t>(Drops, kMaxDrops);
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  const float top = std::min(static_cast<float>(std::min(AreaTop, AreaBottom)), 100.0f) * 0.01f;
  const float bottom = std::min(static_cast<float>(std::max(AreaTop, AreaBottom)), 100.0f) * 0.01f;
  // Drops land one after the other, spread evenly over a life; each life of a drop lands elsewhere.
  for (uint32_t i = 0; i < n; ++i) {
    const float life = kLifeSeconds * (0.85f + 0.3f * Hash01(i, 1));
    const float t = Clock() / life + static_cast<float>(i) / static_cast<float>(n);
    const float cycle = std::floor(t);
    const auto round = static_cast<uint32_t>(static_cast<int64_t>(cycle) & 0xFFFFFF);
    Drop d;
    d.age = t - cycle;
    d.x = Hash01(i * 2 + 101, round) * w;
    d.y = (top + (bottom - top) * Hash01(i * 2 + 102, round)) * h;
    drops.push_back(d);
  }
  return drops;
}

std::vector<ShaderBackgroundScene::Region> QX_WaterRingLight::Regions() const {
  std::vector<Region> regions{{0, 0, 0, 0}};  // nothing at all when no drop is under way
  const float width = std::clamp(static_cast<float>(RingWidth), 1.0f, 10000.0f);
  const float squash = 1.0f - static_cast<float>(std::clamp(Flatten, 0, 90)) * 0.01f;
  for (const Drop& d : CurrentDrops()) {
    const float r = d.age * std::min(static_cast<float>(RingRadius), 100000.0f) + width + 2;
    regions.push_back({d.x - r, d.y - r * squash, d.x + r, d.y + r * squash});
  }
  return regions;
}

void QX_WaterRingLight::SetParameters(gfx::Effect& effect) {
  const std::vector<Drop> drops = CurrentDrops();
  float values[kMaxDrops * 4] = {};
  for (size_t i = 0; i < drops.size(); ++i) {
    values[i * 4] = drops[i].x;
    values[i * 4 + 1] = drops[i].y;
    values[i * 4 + 2] = drops[i].age;
  }
  effect.SetFloat("DropCount", static_cast<float>(drops.size()));
  effect.SetFloatArray("Drops", values, kMaxDrops * 4);
  effect.SetFloat("RingRadius", std::min(static_cast<float>(RingRadius), 100000.0f));
  effect.SetFloat("RingWidth", std::clamp(static_cast<float>(RingWidth), 1.0f, 10000.0f));
  effect.SetFloat("Crests", static_cast<float>(std::clamp<uint32_t>(Crests, 1, 8)));
  effect.SetFloat("Strength", std::min(static_cast<float>(Strength), 1000.0f) * 0.01f);
  effect.SetFloat("Highlight", std::min(static_cast<float>(Highlight), 400.0f) * 0.01f);
  effect.SetFloat("Flatten", static_cast<float>(std::clamp(Flatten, 0, 90)) * 0.01f);
}

GK_REGISTER_CLASS(QX_2D_Light, QX_WaterRingLight, "QX_WaterRingLight");

}  // namespace gk
