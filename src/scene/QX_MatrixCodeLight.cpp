/*
 * Implements the falling code scene. A glyph sheet comes from the glyph image link or is drawn
 * here. A stream table of random bytes, built from Seed, gives every column's two streams their
 * density test, speed, gap and phase. PrepareScene builds the glyph and stream textures and drops
 * the cells texture. PrepareFrame then works out every cell's trail position and glyph on the CPU
 * into cellTable_ and uploads it as the cells texture, setting cellsReady_. MainTechnique,
 * BusyRegions and SetParameters read that state, so the shader uses "Cells" only when the frame's
 * table exists and otherwise falls back to "Main". streamTable_ feeds both the CPU pass and the
 * Streams texture, so the two agree.
 */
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

// The glyphs are sampled linearly; streams and cells are point-sampled so that each texel's bytes
// are read exactly.
const gfx::EffectRegistrar registrar(kFallingCodeEffect, [] {
  static const char* const kBase =
#include "scene/shaders/falling_code/base.glsl"
      ;
  static const char* const kCells =
#include "scene/shaders/falling_code/cells.glsl"
      ;
  return BackgroundEffect(
#include "scene/shaders/falling_code/main.glsl"
      , {{"Glyphs", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR},
         {"Streams", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_POINT},
         {"Cells", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_POINT}},
      {{"Base", kBase}, {"Cells", kCells}});
});

// The sheet is 8 × 8 cells, 64 glyphs in all; glyph indices in the cell table run from 0 to 63.
constexpr uint32_t kGrid = 8;
constexpr float kRowsPerSecond = 12.0f;   // at speed 100
constexpr uint32_t kStreamColumns = 512;  // more than the most columns (400)

// Two streams per column, each four random bytes (see the shader's "Streams").
std::vector<uint8_t> StreamTable(int32_t seed) {
  // The table is 512 columns × 2 rows × 4 bytes = 4096 bytes. Stream s of column c sits at row s,
  // and each byte hashes its own index (c × 2 + s) × 4 + k.
  std::vector<uint8_t> rgba(size_t{kStreamColumns} * 2 * 4);
  for (uint32_t s = 0; s < 2; ++s)
    for (uint32_t c = 0; c < kStreamColumns; ++c)
      for (uint32_t k = 0; k < 4; ++k)
        rgba[(size_t{s} * kStreamColumns + c) * 4 + k] =
            static_cast<uint8_t>(Hash01((c * 2 + s) * 4 + k, static_cast<uint32_t>(seed)) * 256.0f);
  return rgba;
}
// The shader's random numbers: a well-mixed hash of two values and the seed, to [0, 1).
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}
float Random(uint32_t a, uint32_t b, uint32_t seed) {
  // The top 24 bits of the mix are divided by 2^24. This gives a value in [0, 1) in steps a float
  // holds exactly.
  return static_cast<float>(Mix(a * 0x9E3779B1u + b * 0x85EBCA77u + seed * 0x632BE5ABu) >> 8) / 16777216.0f;
}
// GLSL's mod.
float Mod(float x, float y) {
  // Unlike fmod, the result takes the sign of y: Mod(-1, 5) = 4.
  return x - y * std::floor(x / y);
}
constexpr uint32_t kMaxCellRows = 2048;  // more rows of cells than that: the shader works them out itself

// A cell is 32 px square, so the generated sheet is 256 × 256.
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

// The buffer starts all zero, that is transparent black. put writes white and keeps the larger
// alpha, so overlapping coverage keeps the stronger value.
std::vector<uint8_t> MakeGlyphSheet(uint32_t cell) {
  const uint32_t size = cell * kGrid;
  std::vector<uint8_t> rgba(size_t{size} * size * 4, 0);
  auto put = [&](uint32_t x, uint32_t y, uint8_t a) {
    uint8_t* p = &rgba[(size_t{y} * size + x) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = std::max(p[3], a);
  };
  FontDesc desc;
  // The font is bold and 4 px shorter than the cell.
  desc.height = static_cast<int>(cell) - 4;
  desc.weight = 700;
  desc.faceName = u"Courier New";
  std::unique_ptr<FontRasterizer> raster = FontRasterizer::Create(desc);
  for (uint32_t i = 0; i < kGrid * kGrid; ++i) {
    const uint32_t x0 = (i % kGrid) * cell, y0 = (i / kGrid) * cell;
    // Odd-numbered glyphs are mirrored.
    const bool mirrored = i % 2 == 1;
    // The font is used only when a rasterizer was created and the index falls within the glyph
    // list; any other cell gets the dot block.
    if (raster && i < kGlyphs.size()) {
      const GlyphBitmap g = raster->Render(kGlyphs[i]);
      // Centred in its cell, on the font's baseline.
      const int left = (static_cast<int>(cell) - g.width) / 2;
      // The line box is centred vertically, then the glyph is offset by the ascent minus its own
      // top so that it sits on the baseline. For example, cell 32 with a glyph 18 px wide gives
      // left = 7.
      const int top = (static_cast<int>(cell) - raster->LineHeight()) / 2 + raster->Ascent() - g.top;
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
          const int cx = mirrored ? left + g.width - 1 - x : left + x, cy = top + y;
          // Pixels are clipped to their own cell, so a large glyph never bleeds into its
          // neighbours.
          if (cx < 0 || cy < 0 || cx >= static_cast<int>(cell) || cy >= static_cast<int>(cell)) continue;
          put(x0 + static_cast<uint32_t>(cx), y0 + static_cast<uint32_t>(cy),
              g.coverage[size_t(y) * g.width + x]);
        }
    } else {
      // Without a font: a block glyph of 5 × 7 dots chosen at random.
      const uint32_t dot = std::max<uint32_t>(cell / 8, 1);
      for (uint32_t gy = 0; gy < 7; ++gy)
        for (uint32_t gx = 0; gx < 5; ++gx) {
          // Dots whose hash falls below 0.45 stay empty. The fixed second argument 17 makes the
          // blocks the same on every call.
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
  // The glyph image link exists only in records of version 2 or later, after Speed.
  if (version > 1) TransferFileLink(io, "GlyphImage", GlyphImage);
  TransferBaseRecord(io);
}

const gfx::EffectKey& QX_MatrixCodeLight::EffectKey() const {
  return kFallingCodeEffect;
}

void QX_MatrixCodeLight::PrepareScene() {
  glyphs_.reset();
  // An empty link with a zero stamp is skipped. A link whose texture set yields nothing falls
  // through to the generated sheet on the next line.
  if (!GlyphImage.name.empty() || GlyphImage.stamp != 0) glyphs_ = GetTextureSet(GlyphImage).Current();
  if (!glyphs_) glyphs_ = TextureFromRgba(kCell * kGrid, kCell * kGrid, MakeGlyphSheet(kCell));
  streamTable_ = StreamTable(Seed);
  streams_ = TextureFromRgba(kStreamColumns, 2, streamTable_);
  // Recording the seed lets the checks in PrepareFrame and SetParameters see the table as current.
  streamsSeed_ = Seed;
  // The cells' texture is made again on the current device by the next frame.
  cells_.reset();
  cellsReady_ = false;
}

void QX_MatrixCodeLight::PrepareFrame() {
  // Every cell's trail and glyph this frame, as "Main" works them out for each of its pixels.
  cellsReady_ = false;
  // The stream table is rebuilt when Seed has changed since it was last built, or when the texture
  // is missing.
  if (Seed != streamsSeed_ || !streams_) {
    streamTable_ = StreamTable(Seed);
    streams_ = TextureFromRgba(kStreamColumns, 2, streamTable_);
    streamsSeed_ = Seed;
  }
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  // The negated test also rejects a zero-sized picture.
  if (!(w > 0 && h > 0)) return;
  // These clamps match those in SetParameters, so the CPU pass and the shader use the same grid.
  // For example, 1920 × 1080 with 64 columns gives cw = 30, ch = 39 and rows = ceil(27.69) = 28.
  const float columns = static_cast<float>(std::clamp<uint32_t>(Columns, 1, 400));
  const float trail = static_cast<float>(std::clamp<uint32_t>(TrailLength, 1, 200));
  const float density = static_cast<float>(std::min<uint32_t>(Density, 100)) * 0.01f;
  const float cw = w / columns, ch = cw * 1.3f;
  const float rows = std::ceil(h / ch);
  // When there are more rows than kMaxCellRows, or the count is not a number, the method returns
  // without building cells, leaving cellsReady_ false.
  if (!(rows >= 1 && rows <= static_cast<float>(kMaxCellRows))) return;
  const auto across = static_cast<uint32_t>(columns), down = static_cast<uint32_t>(rows);
  // Four bytes per cell. Red stays 0 for cells outside every trail.
  cellTable_.assign(size_t{across} * down * 4, 0);
  const float time = Clock();
  for (uint32_t c = 0; c < across; ++c) {
    for (uint32_t s = 0; s < 2; ++s) {
      // With at most 400 columns, c % 512 gives every column its own two entries.
      const uint8_t* b = &streamTable_[(size_t{s} * kStreamColumns + c % kStreamColumns) * 4];
      const float r = b[0] / 255.0f, g = b[1] / 255.0f, gap = b[2] / 255.0f, start = b[3] / 255.0f;
      // With Density 70, a stream rains only when its first byte / 255 is below 0.7.
      if (r >= density) continue;  // a dry stream
      // Each stream falls at 0.55 to 1.45 times 12 rows per second.
      const float speed = kRowsPerSecond * (0.55f + 0.9f * g);
      // The period covers the whole screen plus the trail, 3 more rows and a gap of up to one
      // screen. For example, 28 rows, trail 16 and gap 0.5 give 28 + 16 + 3 + 14 = 61.
      const float period = rows + trail + 3.0f + std::floor(gap * rows);
      const float head = std::floor(Mod(time * speed + start * period, period));
      // The rows whose cell lies 0 to trail - 1 rows behind the head; the nearest head counts.
      const float first = std::max(head - trail + 1.0f, 0.0f), last = std::min(head, rows - 1.0f);
      for (float row = first; row <= last; ++row) {
        uint8_t& behind = cellTable_[(static_cast<size_t>(row) * across + c) * 4];
        // The head's own cell gets 1 and the cell trail − 1 rows behind it gets trail. With trail
        // at most 200 this always fits in a byte.
        const auto mine = static_cast<uint8_t>(head - row + 1.0f);
        // Where two streams' trails overlap, the smaller value, that is the nearer head, wins.
        if (behind == 0 || mine < behind) behind = mine;
      }
    }
  }
  // Each cell in a trail shows a glyph that changes at its own rate.
  const uint32_t seed = static_cast<uint32_t>(Seed) & 0xFFFF;
  const float glyphRate = static_cast<float>(std::clamp(GlyphChanges, 0, 60));
  for (uint32_t row = 0; row < down; ++row)
    for (uint32_t c = 0; c < across; ++c) {
      uint8_t* texel = &cellTable_[(size_t{row} * across + c) * 4];
      if (texel[0] == 0) continue;
      const uint32_t cell = (c + 65536u) * 4099u + (row + 65536u);
      // Each cell's rate is 0.3 to 1.7 times GlyphChanges. The per-cell offset of up to 16 steps
      // keeps cells from changing glyph together, and the glyph changes each time step increases.
      const float rate = glyphRate * (0.3f + 1.4f * Random(cell, 5u, seed));
      const auto step =
          static_cast<uint32_t>(std::max(std::floor(time * rate + Random(cell, 6u, seed) * 16.0f), 0.0f));
      texel[1] = static_cast<uint8_t>(
          std::floor(Random(cell, 7u + step * 13u, seed) * static_cast<float>(kGrid * kGrid)));
    }
  // The texture is created when missing or when the grid size changed; otherwise it is rewritten
  // in place.
  if (!cells_ || cellsWidth_ != across || cellsHeight_ != down) {
    cells_ = TextureFromRgba(across, down, cellTable_);
    cellsWidth_ = across;
    cellsHeight_ = down;
  } else {
    gfx::LockedRect locked;
    // If the lock fails, the texture is dropped and the method returns with cellsReady_ false. The
    // next frame then creates a new texture because cells_ is null.
    if (gfx::Failed(cells_->LockRect(0, &locked, nullptr, 0)) || !locked.bits) {
      cells_.reset();
      return;
    }
    for (uint32_t y = 0; y < down; ++y) {
      // Rows are addressed by the locked pitch, which may be wider than across × 4.
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch);
      const uint8_t* p = &cellTable_[size_t{y} * across * 4];
      // The trail byte goes into bits 16 to 23 and the glyph into bits 8 to 15; the other bytes
      // are zero.
      for (uint32_t x = 0; x < across; ++x, p += 4) out[x] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8);
    }
    cells_->UnlockRect(0);
  }
  // Ready only if a texture exists after creation or upload.
  cellsReady_ = cells_ != nullptr;
}

std::string_view QX_MatrixCodeLight::MainTechnique() const {
  return cellsReady_ ? "Cells" : "Main";
}

bool QX_MatrixCodeLight::BusyRegions(std::vector<Region>& regions) const {
  // Where a trail passes this frame: each column's runs of cells in a trail.
  if (!cellsReady_) return false;
  const float w = static_cast<float>(PictureInfo.width);
  // The grid size comes from the last successful PrepareFrame.
  const float cw = w / static_cast<float>(cellsWidth_), ch = cw * 1.3f;
  std::vector<Region> found;
  for (uint32_t c = 0; c < cellsWidth_; ++c) {
    const float x0 = static_cast<float>(c) * cw, x1 = x0 + cw;
    // Each maximal run of non-zero cells in a column becomes one rectangle. For example, rows 5 to
    // 9 of column 3 with cw 30 and ch 39 give {90, 195, 120, 390}.
    for (uint32_t row = 0; row < cellsHeight_;) {
      if (cellTable_[(size_t{row} * cellsWidth_ + c) * 4] == 0) {
        ++row;
        continue;
      }
      const uint32_t top = row;
      while (row < cellsHeight_ && cellTable_[(size_t{row} * cellsWidth_ + c) * 4] != 0) ++row;
      found.push_back({x0, static_cast<float>(top) * ch, x1, static_cast<float>(row) * ch});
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
      // A rectangle merges with the previous one when it starts within half a pixel of that one's
      // right edge and the joined box is at most 1.25 times their summed area. Two 30 × 195 runs
      // side by side at the same rows merge, 11700 against 11700. Runs far apart vertically do
      // not.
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
  // The same check as in PrepareFrame, so the Streams texture matches Seed whichever of the two
  // runs first.
  if (Seed != streamsSeed_ || !streams_) {
    streamTable_ = StreamTable(Seed);
    streams_ = TextureFromRgba(kStreamColumns, 2, streamTable_);
    streamsSeed_ = Seed;
  }
  effect.SetTexture("Streams", streams_);
  // cells_ may be null here; the "Cells" technique is chosen only when cellsReady_ is set.
  effect.SetTexture("Cells", cells_);
  effect.SetFloat("GlyphGrid", static_cast<float>(kGrid));
}

GK_REGISTER_CLASS(QX_2D_Light, QX_MatrixCodeLight, "QX_MatrixCodeLight");

}  // namespace gk
