#pragma once
// Falling code: columns of glyphs rain down over the dimmed picture, each with a bright head glyph and a
// trail that fades behind it, in two colours. The glyphs come from the scene's glyph sheet, or from our
// own monospaced font when it has none.
#include "scene/ShaderBackground.h"

namespace gk {

class QX_MatrixCodeLight : public ShaderBackgroundScene {
 public:
  QX_MatrixCodeLight() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"QX_MatrixCodeLight"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Average fall speed in rows per second of real time.
  float RowsPerSecond() const { return 12.0f * static_cast<float>(Speed) * 0.01f; }

  // Stored settings.
  uint32_t Columns = 64;              // glyph columns across the picture (1 to 400)
  uint32_t TrailLength = 16;          // glyphs in a trail, the head included (1 to 200)
  uint32_t Density = 70;              // percent of the columns that rain
  int32_t Dim = 55;                   // percent the picture darkens under the code
  int32_t GlyphChanges = 3;           // glyph changes per second in a cell, on average
  int32_t Seed = 0;                   // another value gives another layout of the rain
  uint32_t HeadColour = 0x00E8FFE0;   // 0x00BBGGRR, the falling head glyph
  uint32_t TrailColour = 0x0040E020;  // 0x00BBGGRR, the trail
  uint32_t Speed = 100;               // percent; 100 falls about 12 rows a second
  // A glyph sheet of 8 × 8 cells (white or coloured glyphs, on black or transparent); version 2 and
  // later. Empty: glyphs drawn from our monospaced font.
  ResourceKey GlyphImage;

 protected:
  const gfx::EffectKey& EffectKey() const override;
  float ClockSpeed() const override { return static_cast<float>(Speed) * 0.01f; }
  void PrepareScene() override;
  void SetParameters(gfx::Effect& effect) override;
  // Works out the cells of the frame's trails.
  void PrepareFrame() override;
  // The columns' trails this frame.
  bool BusyRegions(std::vector<Region>& regions) const override;
  // "Cells" when the frame's cells are worked out: it reads them instead of working out the rain
  // for every pixel.
  std::string_view MainTechnique() const override;

 private:
  gfx::TexturePtr glyphs_;
  gfx::TexturePtr streams_;           // the random make-up of every column's streams
  std::vector<uint8_t> streamTable_;  // its bytes
  int32_t streamsSeed_ = 0;
  // The frame's cells, one texel each (red: 1 + rows behind the nearest head, 0 outside the trails;
  // green: the glyph), as bytes and as a texture.
  std::vector<uint8_t> cellTable_;
  gfx::TexturePtr cells_;
  uint32_t cellsWidth_ = 0, cellsHeight_ = 0;
  bool cellsReady_ = false;
};

// Our own glyph sheet: 8 × 8 cells of `cell` pixels, white glyphs on transparent (RGBA, row 0 at the
// top). Drawn from the monospaced font; where no font can be had, from blocky glyphs of our own.
std::vector<uint8_t> MakeGlyphSheet(uint32_t cell);

}  // namespace gk
