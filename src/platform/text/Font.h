#pragma once
// A font on the device: DrawText of UTF-16 text into the current render target, alpha blended, with the
// DT_ format flags, and measuring with DT_CALCRECT. Glyphs are rasterised once and kept in atlas
// textures (managed, so they survive a device reset).
//
// Device states: DrawText sets what it needs (alpha blending, no culling, no depth, texture stage 0
// modulating texture and vertex colour, point sampling) and puts the render, texture-stage and sampler
// states back as it found them; afterwards texture stage 0 holds no texture and stream 0 is the font's.
// The font keeps a pointer to the device that made it; the device must outlive it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/text/FontRasterizer.h"
#include "platform/text/TextFormat.h"
#include "platform/text/TextLayout.h"

namespace gk {

class Font;
using FontPtr = std::shared_ptr<Font>;

class Font {
 public:
  // Null with a reason only when no font file at all can be opened; an unknown face falls back.
  static FontPtr Create(gfx::Device& device, const FontDesc& desc, std::string* error = nullptr);

  // Draws `text` in `rect` (pixels of the current render target) with `format` and an A8R8G8B8
  // colour. Returns the height of the text; with DT_VCENTER or DT_BOTTOM the distance from rect.top
  // to the bottom of the text. With DT_CALCRECT nothing is drawn: rect becomes (left, top, left +
  // widest line, top + height). 0 on failure or for empty text.
  int DrawText(std::u16string_view text, gfx::Rect* rect, uint32_t format, uint32_t color);

  // Measures without drawing (the layout DrawText uses).
  TextBlock Layout(std::u16string_view text, const gfx::Rect& rect, uint32_t format) const;

  // Around a device reset. Between the two, DrawText draws nothing (measuring still works).
  void OnLostDevice();
  void OnResetDevice();

  const FontDesc& Desc() const { return raster->Desc(); }
  const FontRasterizer& Rasterizer() const { return *raster; }
  int LineHeight() const { return raster->LineHeight(); }
  size_t AtlasPageCount() const { return pages.size(); }

 private:
  struct Glyph {
    int page = -1;
    int atlasX = 0, atlasY = 0, width = 0, height = 0;
    int left = 0, top = 0;
  };
  struct Page {
    gfx::TexturePtr texture;
    int size = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
  };

  Font() = default;
  const Glyph* CachedGlyph(int face, uint32_t glyph);
  bool Place(const GlyphBitmap& bitmap, Glyph& glyph);

  gfx::Device* device = nullptr;
  std::unique_ptr<FontRasterizer> raster;
  std::unordered_map<uint64_t, Glyph> glyphs;  // by face and glyph index
  std::vector<Page> pages;
  gfx::VertexBufferPtr vertices;
  bool lost = false;
};

}  // namespace gk
