#include "scene/QX_WaterRingLight.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"

namespace gk {

namespace {

const gfx::EffectKey kWaterRingsEffect{"glimmerkit/water_rings.fx", 1};

const char* const kWaterRingsShader =
#include "scene/shaders/water_rings/main.glsl"
    ;

// "Ring" is "Main" drawn over one drop's rings with the drops that reach them.
const gfx::EffectRegistrar registrar(kWaterRingsEffect, [] {
  return BackgroundEffect(kWaterRingsShader, {}, {{"Ring", kWaterRingsShader}});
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

QX_WaterRingLight::RingShape QX_WaterRingLight::Shape() const {
  RingShape shape;
  shape.radius = std::min(static_cast<float>(RingRadius), 100000.0f);
  shape.width = std::clamp(static_cast<float>(RingWidth), 1.0f, 10000.0f);
  shape.span = shape.width * static_cast<float>(std::clamp<uint32_t>(Crests, 1, 8));
  shape.flatten = 1.0f - static_cast<float>(std::clamp(Flatten, 0, 90)) * 0.01f;
  return shape;
}

bool QX_WaterRingLight::Pieces(std::vector<Piece>& pieces) const {
  // A drop moves the picture only between its last crest and a crest's width beyond its first:
  // between the radii front - span and front + width (in the rings' own space, where they are circles;
  // on the picture they are flattened upright by `flatten`). Each drop's piece covers that band, one
  // picture pixel more each way, with a polygon round it; it sums the drops whose bands meet it, in
  // their order, as the whole look does.
  const RingShape shape = Shape();
  const std::vector<Drop> drops = CurrentDrops();
  constexpr float kMarginPixels = 1.5f;
  const float margin = kMarginPixels / shape.flatten;  // picture pixels in every direction
  struct Band {
    float inner, outer;
  };
  std::vector<Band> bands;
  for (const Drop& d : drops) {
    const float front = d.age * shape.radius;
    bands.push_back({std::max(front - shape.span, 0.0f), front + shape.width});
  }
  pieces.clear();
  for (size_t i = 0; i < drops.size(); ++i) {
    const Drop& d = drops[i];
    const float inner = bands[i].inner - margin;
    // Enough sides that a side strays at most half a pixel outside the circle it rounds.
    const float outerEdge = bands[i].outer + margin;
    const int sides = std::clamp(static_cast<int>(std::ceil(3.1416f * std::sqrt(outerEdge))), 8, 64);
    const float outer = outerEdge / std::cos(3.14159265f / static_cast<float>(sides));
    Piece piece;
    piece.technique = "Ring";
    std::vector<float> reaching;
    for (size_t j = 0; j < drops.size(); ++j) {
      const float dx = drops[j].x - d.x, dy = (drops[j].y - d.y) / shape.flatten;
      const float apart = std::sqrt(dx * dx + dy * dy);
      const bool meets = apart < outer + bands[j].outer + 1 && apart + bands[j].outer > inner - 1 &&
                         apart + outer > bands[j].inner - 1;
      if (!meets && j != i) continue;
      reaching.insert(reaching.end(), {drops[j].x, drops[j].y, drops[j].age, 0.0f});
    }
    piece.values = {{"DropCount", {static_cast<float>(reaching.size() / 4)}}, {"Drops", std::move(reaching)}};
    auto at = [&](float radius, int k) {
      const float a = 6.2831853f * static_cast<float>(k % sides) / static_cast<float>(sides);
      return std::pair{d.x + radius * std::cos(a), d.y + radius * std::sin(a) * shape.flatten};
    };
    std::vector<float>& t = piece.triangles;
    for (int k = 0; k < sides; ++k) {
      const auto [ox0, oy0] = at(outer, k);
      const auto [ox1, oy1] = at(outer, k + 1);
      if (inner <= 0) {
        t.insert(t.end(), {d.x, d.y, ox0, oy0, ox1, oy1});
        continue;
      }
      const auto [ix0, iy0] = at(inner, k);
      const auto [ix1, iy1] = at(inner, k + 1);
      t.insert(t.end(), {ix0, iy0, ox0, oy0, ox1, oy1, ix0, iy0, ox1, oy1, ix1, iy1});
    }
    pieces.push_back(std::move(piece));
  }
  return true;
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
