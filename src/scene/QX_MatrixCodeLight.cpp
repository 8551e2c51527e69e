#include "scene/QX_MatrixCodeLight.h"

#include <algorithm>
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
         {"Streams", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_POINT}});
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
  streams_ = TextureFromRgba(kStreamColumns, 2, StreamTable(Seed));
  streamsSeed_ = Seed;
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
    streams_ = TextureFromRgba(kStreamColumns, 2, StreamTable(Seed));
    streamsSeed_ = Seed;
  }
  effect.SetTexture("Streams", streams_);
  effect.SetFloat("GlyphGrid", static_cast<float>(kGrid));
}

GK_REGISTER_CLASS(QX_2D_Light, QX_MatrixCodeLight, "QX_MatrixCodeLight");

}  // namespace gk
