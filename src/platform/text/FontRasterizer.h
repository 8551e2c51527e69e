#pragma once
// A font face found through fontconfig and rasterised with FreeType, sized the way Direct3D's fonts are
// asked for: height > 0 is the cell height (ascent + descent), height < 0 the character (em) height,
// 0 a default of 16 pixels of cell height. Weight 0-1000 (400 regular, 700 bold), italic flag, face
// name. The classic Windows faces map to the metric-compatible Liberation faces; any other name goes to
// fontconfig's best match. Bold and italic are made synthetically when the face found has no such style.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/TextLayout.h"

namespace gk {

struct FontDesc {
  int height = 32;
  uint32_t weight = 700;
  bool italic = false;
  std::u16string faceName = u"Arial";

  bool operator==(const FontDesc&) const = default;
};

// The family fontconfig is asked for: the Liberation stand-in for a classic Windows face, else the
// name itself (UTF-8).
std::string FontFamilyFor(std::u16string_view faceName);

struct FontMatch {
  std::string file;
  int index = 0;
  std::string family;  // of the face found
  int fcWeight = 0;    // fontconfig weight of the face found
  int fcSlant = 0;     // fontconfig slant of the face found
};

// The face fontconfig offers for the description. False only when fontconfig has no font at all.
bool MatchFont(const FontDesc& desc, FontMatch& match, std::string& error);

struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0;                   // from the pen position to the bitmap's left column
  int top = 0;                    // from the baseline up to the bitmap's top row
  int advance = 0;                // pixels
  std::vector<uint8_t> coverage;  // width x height, row 0 at the top
};

class FontRasterizer : public TextMeasure {
 public:
  // Null with a reason when no face can be opened.
  static std::unique_ptr<FontRasterizer> Create(const FontDesc& desc, std::string* error = nullptr);
  ~FontRasterizer() override;

  int Advance(char32_t c) const override;
  int LineHeight() const override { return ascent + descent; }
  // Shapes a paragraph: split into runs by bidi level, script and the face that has the characters
  // (the font's own, or a fallback face fontconfig finds), each run shaped by HarfBuzz in its
  // direction. Glyph advances and offsets are whole pixels, hinted as the glyphs are drawn.
  std::vector<ShapedGlyph> Shape(std::u32string_view paragraph) const override;

  int Ascent() const { return ascent; }
  int Descent() const { return descent; }
  const FontDesc& Desc() const { return desc; }
  const FontMatch& Match() const { return match; }
  // Of the font's own face; each fallback face is made bold or slanted the same way when it lacks the style.
  bool SyntheticBold() const { return emboldened; }
  bool SyntheticItalic() const { return slanted; }
  // Whether the face itself has the character.
  bool HasGlyph(char32_t c) const;
  // Whether the face or a fallback face that fontconfig finds for the character has it.
  bool CanDraw(char32_t c) const;

  // The glyph's coverage. A character the face lacks is drawn from a face that has it (fontconfig's
  // choice, opened once and sized alike); only when no installed font has it does it come out as the
  // face's missing-glyph shape.
  GlyphBitmap Render(char32_t c) const;
  // A glyph as Shape gives it: its index in face `face` (face -1: `glyph` is a code point, drawn
  // as Render draws it).
  GlyphBitmap RenderGlyph(int face, uint32_t glyph) const;

  // Faces opened so far: 0 is the font's own, the others fallbacks.
  int FaceCount() const;
  std::string FaceFamily(int face) const;

 private:
  FontRasterizer() = default;
  int BoldExtra(int face) const;  // pixels a synthetic bold adds to a glyph of the face
  struct Impl;
  std::unique_ptr<Impl> impl;
  FontDesc desc;
  FontMatch match;
  int ascent = 0, descent = 0;
  bool emboldened = false, slanted = false;
};

}  // namespace gk
