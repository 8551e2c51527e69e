/*
 * Draws laid-out UTF-16 text as textured, alpha-blended quads. Layout comes from LayoutText using
 * the rasterizer. Each glyph is found in a cache keyed by face and glyph index; on first use it is
 * rendered and packed by Place into shelf-packed atlas pages that hold coverage in alpha. DrawText
 * groups the quads by atlas page and copies them, page after page, into one reused vertex buffer.
 * It then sets its states under SavedStates and issues one draw per non-empty page. OnLostDevice
 * drops the vertex buffer and blocks drawing until OnResetDevice; the atlas pages and the glyph
 * cache are kept.
 */
#include "platform/text/Font.h"

#include <algorithm>
#include <cstring>

namespace gk {
namespace {

using namespace gk::gfx;

// Side of a new atlas page in texels; it is doubled only for a glyph that would not fit.
constexpr int kPageSize = 512;
// A glyph whose padded width or height exceeds this is not placed and is never drawn.
constexpr int kMaxPageSize = 4096;
// One texel right of and below each glyph is left empty, so neighbouring glyphs on a page never
// touch.
constexpr int kPadding = 1;

// The field order must match kTextFvf: a pretransformed position (rhw 1), a diffuse colour, then
// one texture coordinate pair.
struct TextVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Line ends and tabs only move the pen (a face may have no glyph for them but its missing-glyph box).
bool Drawable(char32_t c) {
  return c != U'\n' && c != U'\r' && c != U'\t';
}

// The states DrawText changes, saved and put back.
class SavedStates {
 public:
  // Reads every listed state on construction and writes it back in the destructor. DrawText builds
  // this only after the vertex buffer is filled, so its early returns leave device states
  // untouched.
  explicit SavedStates(Device& device) : device(device) {
    for (auto& [state, value] : render) device.GetRenderState(state, &value);
    for (auto& [type, value] : stage0) device.GetTextureStageState(0, type, &value);
    device.GetTextureStageState(1, D3DTSS_COLOROP, &stage1ColorOp);
    device.GetTextureStageState(1, D3DTSS_ALPHAOP, &stage1AlphaOp);
    for (auto& [type, value] : sampler) device.GetSamplerState(0, type, &value);
  }
  ~SavedStates() {
    for (auto& [state, value] : render) device.SetRenderState(state, value);
    for (auto& [type, value] : stage0) device.SetTextureStageState(0, type, value);
    device.SetTextureStageState(1, D3DTSS_COLOROP, stage1ColorOp);
    device.SetTextureStageState(1, D3DTSS_ALPHAOP, stage1AlphaOp);
    for (auto& [type, value] : sampler) device.SetSamplerState(0, type, value);
    // The bound texture is not saved, so stage 0 is left empty rather than restored.
    device.SetTexture(0, nullptr);
  }

 private:
  Device& device;
  // These lists hold exactly the states DrawText sets. A new state set there must be added here to
  // be restored. The vertex shader, FVF and stream source are not saved.
  std::pair<RenderStateType, uint32_t> render[6] = {{D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_SRCBLEND, 0},
                                                    {D3DRS_DESTBLEND, 0},        {D3DRS_CULLMODE, 0},
                                                    {D3DRS_ZENABLE, 0},          {D3DRS_ZWRITEENABLE, 0}};
  std::pair<TextureStageStateType, uint32_t> stage0[7] = {
      {D3DTSS_COLOROP, 0},   {D3DTSS_COLORARG1, 0}, {D3DTSS_COLORARG2, 0},    {D3DTSS_ALPHAOP, 0},
      {D3DTSS_ALPHAARG1, 0}, {D3DTSS_ALPHAARG2, 0}, {D3DTSS_TEXCOORDINDEX, 0}};
  uint32_t stage1ColorOp = 0, stage1AlphaOp = 0;
  std::pair<SamplerStateType, uint32_t> sampler[5] = {{D3DSAMP_ADDRESSU, 0},
                                                      {D3DSAMP_ADDRESSV, 0},
                                                      {D3DSAMP_MAGFILTER, 0},
                                                      {D3DSAMP_MINFILTER, 0},
                                                      {D3DSAMP_MIPFILTER, 0}};
};

}  // namespace

// Returns null (with the rasterizer's reason) only when the rasterizer cannot be made. The device
// is kept as a plain pointer.
FontPtr Font::Create(Device& device, const FontDesc& desc, std::string* error) {
  auto raster = FontRasterizer::Create(desc, error);
  if (!raster) return nullptr;
  FontPtr font(new Font());
  font->device = &device;
  font->raster = std::move(raster);
  return font;
}

// DrawText uses this same layout, so measuring and drawing agree.
TextBlock Font::Layout(std::u16string_view text, const gfx::Rect& rect, uint32_t format) const {
  return LayoutText(text, rect, format, *raster);
}

// The atlas pages and the glyph cache stay valid. Only the vertex buffer is dropped; the next
// DrawText after the reset makes a new one.
void Font::OnLostDevice() {
  vertices.reset();
  lost = true;
}

void Font::OnResetDevice() {
  lost = false;
}

// Shelf packing: glyphs go left to right along the current shelf of the last page, and a glyph
// that overruns the right edge starts a new shelf below the tallest glyph so far. For example, a
// 10×12 bitmap takes 11×13 with padding; at shelfX 505 on a 512 page, 516 > 512, so it moves to
// the next shelf.
bool Font::Place(const GlyphBitmap& bitmap, Glyph& glyph) {
  const int w = bitmap.width + kPadding, h = bitmap.height + kPadding;
  // For example, a bitmap 4096 wide needs 4097 texels and is refused.
  if (w > kMaxPageSize || h > kMaxPageSize) return false;
  auto fits = [&](Page& page) {
    if (page.shelfX + w > page.size) {  // next shelf
      page.shelfY += page.shelfHeight;
      page.shelfX = 0;
      page.shelfHeight = 0;
    }
    return page.shelfX + w <= page.size && page.shelfY + h <= page.size;
  };
  // Only the last page is tried, so space left on earlier pages is never reused.
  if (pages.empty() || !fits(pages.back())) {
    Page page;
    page.size = kPageSize;
    while (page.size < w || page.size < h) page.size *= 2;
    if (Failed(device->CreateTexture(page.size, page.size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &page.texture))) {
      return false;
    }
    LockedRect locked;
    if (Failed(page.texture->LockRect(0, &locked, nullptr, 0))) return false;
    // Every texel starts as white with zero alpha, so padding and unused space draw nothing.
    for (int y = 0; y < page.size; ++y) {
      auto* row =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + ptrdiff_t(y) * locked.pitch);
      std::fill(row, row + page.size, 0x00FFFFFFu);
    }
    page.texture->UnlockRect(0);
    pages.push_back(std::move(page));
    // A new page is at least as large as the glyph, so the glyph fits at its origin.
    if (!fits(pages.back())) return false;
  }
  Page& page = pages.back();
  glyph.page = int(pages.size() - 1);
  glyph.atlasX = page.shelfX;
  glyph.atlasY = page.shelfY;
  page.shelfX += w;
  page.shelfHeight = std::max(page.shelfHeight, h);

  // The locked area covers the bitmap but not the padding, which stays transparent from the clear
  // above.
  const Rect area{glyph.atlasX, glyph.atlasY, glyph.atlasX + bitmap.width, glyph.atlasY + bitmap.height};
  LockedRect locked;
  if (Failed(page.texture->LockRect(0, &locked, &area, 0))) return false;
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + ptrdiff_t(y) * locked.pitch);
    for (int x = 0; x < bitmap.width; ++x) {
      // Coverage goes into alpha and RGB is white, so modulating with the vertex colour in
      // DrawText gives the text colour at the coverage alpha.
      row[x] = (uint32_t(bitmap.coverage[size_t(y) * bitmap.width + x]) << 24) | 0x00FFFFFFu;
    }
  }
  page.texture->UnlockRect(0);
  return true;
}

// The key puts the face in the high 32 bits and the glyph index in the low ones, e.g. face 1,
// glyph 36 gives 0x0000000100000024. Glyphs with no pixels, and glyphs Place cannot fit, are
// cached with page −1, so they are rendered once and then skipped.
const Font::Glyph* Font::CachedGlyph(int face, uint32_t index) {
  const uint64_t key = (uint64_t(uint32_t(face)) << 32) | index;
  auto found = glyphs.find(key);
  if (found != glyphs.end()) return &found->second;
  const GlyphBitmap bitmap = raster->RenderGlyph(face, index);
  Glyph glyph;
  glyph.width = bitmap.width;
  glyph.height = bitmap.height;
  glyph.left = bitmap.left;
  glyph.top = bitmap.top;
  if (bitmap.width > 0 && bitmap.height > 0 && !Place(bitmap, glyph)) {
    glyph.page = -1;  // nothing to draw for it
  }
  // Pointers to unordered_map elements stay valid across later insertions, so the returned pointer
  // survives further lookups.
  return &glyphs.emplace(key, glyph).first->second;
}

int Font::DrawText(std::u16string_view text, gfx::Rect* rect, uint32_t format, uint32_t color) {
  if (!rect) return 0;
  const TextBlock block = Layout(text, *rect, format);
  // For example, with DT_VCENTER, rect.top 100 and a text bottom at 148, the result is 48; without
  // those flags it is the block's height.
  const int result = (format & (DT_VCENTER | DT_BOTTOM)) ? block.bounds.bottom - rect->top : block.height;
  if (format & DT_CALCRECT) {
    *rect = CalcRect(block, *rect);
    return block.height;
  }
  // Measuring above still works while the device is lost; drawing below returns 0 instead of the
  // height.
  if (block.lines.empty()) return 0;
  if (lost || !device) return 0;

  // Quads per atlas page, clipped to the rectangle unless DT_NOCLIP.
  const bool clip = !(format & DT_NOCLIP);
  std::vector<std::vector<TextVertex>> quads;
  for (const TextLine& line : block.lines) {
    // The glyph's top is measured up from the baseline, so y0 = baseline + dy − top. For example,
    // a line at y 20 with ascent 13 and a glyph top of 10 starts at 23.
    const int baseline = line.y + raster->Ascent();
    for (size_t i = line.glyphBegin; i < line.glyphEnd; ++i) {
      const PlacedGlyph& placed = block.glyphs[i];
      // Line ends and tabs only move the pen and have no quad.
      if (!Drawable(block.text[placed.index])) continue;
      const Glyph* glyph = CachedGlyph(placed.face, placed.glyph);
      if (!glyph || glyph->page < 0) continue;
      float x0 = float(placed.x + glyph->left), y0 = float(baseline + placed.dy - glyph->top);
      float x1 = x0 + glyph->width, y1 = y0 + glyph->height;
      const float pageSize = float(pages[glyph->page].size);
      float u0 = glyph->atlasX / pageSize, v0 = glyph->atlasY / pageSize;
      float u1 = (glyph->atlasX + glyph->width) / pageSize, v1 = (glyph->atlasY + glyph->height) / pageSize;
      if (clip) {
        const float cx0 = std::max(x0, float(rect->left)), cy0 = std::max(y0, float(rect->top));
        const float cx1 = std::min(x1, float(rect->right)), cy1 = std::min(y1, float(rect->bottom));
        // For example, a glyph spanning x 8..18 with rect.left 10 is cut to 10..18, and u0 moves
        // right by 2/pageSize, so the texels keep their one-to-one mapping.
        if (cx0 >= cx1 || cy0 >= cy1) continue;
        u0 += (cx0 - x0) / pageSize;
        u1 -= (x1 - cx1) / pageSize;
        v0 += (cy0 - y0) / pageSize;
        v1 -= (y1 - cy1) / pageSize;
        x0 = cx0, y0 = cy0, x1 = cx1, y1 = cy1;
      }
      // Pixel (x, y) is centred on (x, y): shift by half a pixel so texels land 1:1.
      x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
      // CachedGlyph can add atlas pages during this loop, so the per-page lists are grown before
      // each index.
      if (quads.size() < pages.size()) quads.resize(pages.size());
      auto& out = quads[glyph->page];
      const TextVertex a{x0, y0, 0, 1, color, u0, v0}, b{x1, y0, 0, 1, color, u1, v0};
      const TextVertex c{x0, y1, 0, 1, color, u0, v1}, d{x1, y1, 0, 1, color, u1, v1};
      // The two triangles are a-b-c and c-b-d. There is no index buffer, so every quad costs six
      // vertices.
      out.insert(out.end(), {a, b, c, c, b, d});
    }
  }
  size_t total = 0;
  for (const auto& page : quads) total += page.size();
  if (total == 0) return result;

  const uint32_t bytes = uint32_t(total * sizeof(TextVertex));
  if (!vertices || vertices->Length() < bytes) {
    vertices.reset();
    // The buffer is kept between calls and grows only when too small; its first size holds at
    // least 64 quads.
    const uint32_t capacity = std::max<uint32_t>(bytes, 6 * 64 * sizeof(TextVertex));
    if (Failed(
            device->CreateVertexBuffer(capacity, D3DUSAGE_WRITEONLY, kTextFvf, D3DPOOL_MANAGED, &vertices))) {
      vertices.reset();
      return 0;
    }
  }
  void* data = nullptr;
  // Only the bytes in use are locked. A failed lock returns 0 before any state is changed.
  if (Failed(vertices->Lock(0, bytes, &data, 0)) || !data) return 0;
  size_t offset = 0;
  // Pages are copied in page order, so the running start in the draw loop below points at each
  // page's first vertex.
  for (const auto& page : quads) {
    std::memcpy(static_cast<uint8_t*>(data) + offset * sizeof(TextVertex), page.data(),
                page.size() * sizeof(TextVertex));
    offset += page.size();
  }
  vertices->Unlock();

  SavedStates saved(*device);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  device->SetVertexShader(nullptr);
  device->SetFVF(kTextFvf);
  device->SetStreamSource(0, vertices, 0, sizeof(TextVertex));
  uint32_t start = 0;
  for (size_t page = 0; page < quads.size(); ++page) {
    if (quads[page].empty()) continue;
    device->SetTexture(0, pages[page].texture);
    // start counts vertices, and each page draws its vertex count divided by three as triangles.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, start, uint32_t(quads[page].size() / 3));
    start += uint32_t(quads[page].size());
  }
  return result;
}

}  // namespace gk
