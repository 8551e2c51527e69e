#include "scene/QX_MatrixCodeLight.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "platform/text/FontRasterizer.h"
#include "scene/DeviceResources.h"
#include "scene/SceneColour.h"

namespace gk {

namespace {

const gfx::EffectKey kFallingCodeEffect{"glimmerkit/falling_code.fx", 1};

const gfx::EffectRegistrar registrar(kFallingCodeEffect, [] {
  return BackgroundEffect(
#include "scene/shaders/falling_code/main.glsl"
      , {{"Glyphs", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR},
         {"Streams", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_POINT}},
      {{
          "Base",
#include "scene/shaders/falling_code/base.glsl"
      }});
});

constexpr uint32_t kGrid = 8;
constexpr float kRowsPerSecond = 12.0f;   // at speed 100
constexpr uint32_t kStreamColumns = 512;  // more than the most columns (400)

// Two streams per column, each four random bytes (see the shader's "Streams").
std::vector<uint8_t> StreamTable(int32_t seed) {
  std::vector<uint8_t> rgba(size_t{kStreamColumns} * 2 * 4);
  for (uint32_t s = 0; s < 2; ++s)
    for (uint32_t c = 0; c < kStreamColumns; ++c)
      for (uint32_t k = 0; k < 4; ++k)
        rgba[(size_t{s} * kStreamColumns + c) * 4 + k] =
            static_cast<uint8_t>(Hash01((c * 2 + s) * 4 + k, static_cast<uint32_t>(seed)) * 256.0f);
  return rgba;
}
constexpr uint32_t kCell = 32;
// 64 glyphs: the ten digits and 54 half-width katakana; every other one is drawn mirrored, which gives
// the rain its strange script. A face that lacks the katakana borrows them from one that has them.
constexpr std::u32string_view kGlyphs =
    U"0123456789\uFF66\uFF67\uFF68\uFF69\uFF6A\uFF6B\uFF6C\uFF6D\uFF6E\uFF6F\uFF71\uFF72\uFF73\uFF74\uFF75"
    U"\uFF76"
    U"\uFF77\uFF78\uFF79\uFF7A\uFF7B\uFF7C\uFF7D\uFF7E\uFF7F\uFF80\uFF81\uFF82\uFF83\uFF84\uFF85\uFF86\uFF87"
    U"\uFF88"
    U"\uFF89\uFF8A\uFF8B\uFF8C\uFF8D\uFF8E\uFF8F\uFF90\uFF91\uFF92\uFF93\uFF94\uFF95\uFF96\uFF97\uFF98\uFF99"
    U"\uFF9A"
    U"\uFF9B\uFF9C";

}  // namespace

std::vector<uint8_t> MakeGlyphSheet(uint32_t cell) {
  const uint32_t size = cell * kGrid;
  std::vector<uint8_t> rgba(size_t{size} * size * 4, 0);
  auto put = [&](uint32_t x, uint32_t y, uint8_t a) {
    uint8_t* p = &rgba[(size_t{y} * size + x) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = std::max(p[3], a);
  };
  FontDesc desc;
  desc.height = static_cast<int>(cell) - 4;
  desc.weight = 700;
  desc.faceName = u"Courier New";
  std::unique_ptr<FontRasterizer> raster = FontRasterizer::Create(desc);
  for (uint32_t i = 0; i < kGrid * kGrid; ++i) {
    const uint32_t x0 = (i % kGrid) * cell, y0 = (i / kGrid) * cell;
    const bool mirrored = i % 2 == 1;
    if (raster && i < kGlyphs.size()) {
      const GlyphBitmap g = raster->Render(kGlyphs[i]);
      // Centred in its cell, on the font's baseline.
      const int left = (static_cast<int>(cell) - g.width) / 2;
      const int top = (static_cast<int>(cell) - raster->LineHeight()) / 2 + raster->Ascent() - g.top;
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
          const int cx = mirrored ? left + g.width - 1 - x : left + x, cy = top + y;
          if (cx < 0 || cy < 0 || cx >= static_cast<int>(cell) || cy >= static_cast<int>(cell)) continue;
          put(x0 + static_cast<uint32_t>(cx), y0 + static_cast<uint32_t>(cy),
              g.coverage[size_t(y) * g.width + x]);
        }
    } else {
      // Without a font: a block glyph of 5 × 7 dots chosen at random.
      const uint32_t dot = std::max<uint32_t>(cell / 8, 1);
      for (uint32_t gy = 0; gy < 7; ++gy)
        for (uint32_t gx = 0; gx < 5; ++gx) {
          if (Hash01(i * 64 + gy * 5 + gx, 17) < 0.45f) continue;
          for (uint32_t y = 0; y < dot; ++y)
            for (uint32_t x = 0; x < dot; ++x) {
              const uint32_t px = x0 + (cell - 5 * dot) / 2 + gx * dot + x,
                             py = y0 + (cell - 7 * dot) / 2 + gy * dot + y;
              if (px < x0 + cell && py < y0 + cell) put(px, py, 255);
            }
        }
    }
  }
  return rgba;
}

void QX_MatrixCodeLight::TransferBody(FieldIO& io, uint32_t version) {
  io.UInt("Columns", Columns);
  io.UInt("TrailLength", TrailLength);
  io.UInt("Density", Density);
  io.Int("Dim", Dim);
  io.Int("GlyphChanges", GlyphChanges);
  io.Int("Seed", Seed);
  io.Dword("HeadColour", HeadColour);
  io.Dword("TrailColour", TrailColour);
  io.UInt("Speed", Speed);
  if (version > 1) TransferFileLink(io, "GlyphImage", GlyphImage);
  TransferBaseRecord(io);
}

const gfx::EffectKey& QX_MatrixCodeLight::EffectKey() const {
  return kFallingCodeEffect;
}

void QX_MatrixCodeLight::PrepareScene() {
  glyphs_.reset();
  if (!GlyphImage.name.empty() || GlyphImage.stamp != 0) glyphs_ = GetTextureSet(GlyphImage).Current();
  if (!glyphs_) glyphs_ = TextureFromRgba(kCell * kGrid, kCell * kGrid, MakeGlyphSheet(kCell));
  streamTable_ = StreamTable(Seed);
  streams_ = TextureFromRgba(kStreamColumns, 2, streamTable_);
  streamsSeed_ = Seed;
}

bool QX_MatrixCodeLight::BusyRegions(std::vector<Region>& regions) const {
  // Where a trail passes this frame: each raining stream's column, from a row above the end of its trail
  // to a row below its head, worked out as the shader does (a row to spare each way for the rounding of
  // the clock; where the head is about to wrap round, both places).
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  if (streamsSeed_ != Seed || streamTable_.size() < size_t{kStreamColumns} * 2 * 4 || !(w > 0 && h > 0))
    return false;
  const float columns = static_cast<float>(std::clamp<uint32_t>(Columns, 1, 400));
  const float trail = static_cast<float>(std::clamp<uint32_t>(TrailLength, 1, 200));
  const float density = static_cast<float>(std::min<uint32_t>(Density, 100)) * 0.01f;
  const float cw = w / columns, ch = cw * 1.3f;
  const float rows = std::ceil(h / ch);
  const float time = Clock();
  std::vector<Region> found;
  for (uint32_t c = 0; c < static_cast<uint32_t>(columns); ++c) {
    const float x0 = static_cast<float>(c) * cw, x1 = x0 + cw;
    for (uint32_t s = 0; s < 2; ++s) {
      const uint8_t* b = &streamTable_[(size_t{s} * kStreamColumns + c % kStreamColumns) * 4];
      const float r = b[0] / 255.0f, g = b[1] / 255.0f, gap = b[2] / 255.0f, start = b[3] / 255.0f;
      if (r > density + 1e-4f) continue;  // a dry stream (equal counts as raining: drawn either way)
      const float speed = kRowsPerSecond * (0.55f + 0.9f * g);
      const float period = rows + trail + 3.0f + std::floor(gap * rows);
      const float at = std::fmod(time * speed + start * period, period);
      auto add = [&](float head) {
        const float top = std::max(head - trail - 1.0f, 0.0f), bottom = std::min(head + 2.0f, rows);
        if (bottom > top) found.push_back({x0, top * ch, x1, bottom * ch});
      };
      add(std::floor(at));
      if (at < 1.0f) add(std::floor(at + period));
      if (at > period - 1.0f) add(std::floor(at - period));
    }
  }
  // Rectangles of neighbouring columns become one where that adds little to draw.
  std::sort(found.begin(), found.end(), [](const Region& a, const Region& b) { return a.x0 < b.x0; });
  regions.clear();
  for (const Region& r : found) {
    if (!regions.empty()) {
      Region& last = regions.back();
      const Region merged{std::min(last.x0, r.x0), std::min(last.y0, r.y0), std::max(last.x1, r.x1),
                          std::max(last.y1, r.y1)};
      const auto area = [](const Region& q) { return (q.x1 - q.x0) * (q.y1 - q.y0); };
      if (r.x0 <= last.x1 + 0.5f && area(merged) <= 1.25f * (area(last) + area(r))) {
        last = merged;
        continue;
      }
    }
    regions.push_back(r);
  }
  return true;
}

void QX_MatrixCodeLight::SetParameters(gfx::Effect& effect) {
  effect.SetFloat("Columns", static_cast<float>(std::clamp<uint32_t>(Columns, 1, 400)));
  effect.SetFloat("TrailLength", static_cast<float>(std::clamp<uint32_t>(TrailLength, 1, 200)));
  effect.SetFloat("Density", static_cast<float>(std::min<uint32_t>(Density, 100)) * 0.01f);
  effect.SetFloat("Dim", static_cast<float>(std::clamp(Dim, 0, 100)) * 0.01f);
  effect.SetFloat("RowsPerSecond", kRowsPerSecond);
  effect.SetFloat("GlyphRate", static_cast<float>(std::clamp(GlyphChanges, 0, 60)));
  effect.SetFloat("Seed", static_cast<float>(static_cast<uint32_t>(Seed) & 0xFFFF));
  const Rgb head = FromColourWord(HeadColour), trail = FromColourWord(TrailColour);
  effect.SetFloatArray("HeadColour", head.v, 3);
  effect.SetFloatArray("TrailColour", trail.v, 3);
  effect.SetTexture("Glyphs", glyphs_);
  if (Seed != streamsSeed_ || !streams_) {
    streamTable_ = StreamTable(Seed);
    streams_ = TextureFromRgba(kStreamColumns, 2, streamTable_);
    streamsSeed_ = Seed;
  }
  effect.SetTexture("Streams", streams_);
  effect.SetFloat("GlyphGrid", static_cast<float>(kGrid));
}

GK_REGISTER_CLASS(QX_2D_Light, QX_MatrixCodeLight, "QX_MatrixCodeLight");

}  // namespace gk
