#pragma once
// Line breaking, measuring and alignment of DrawText, apart from any device or font file: the caller
// shapes a paragraph into glyphs (or supplies the advance of each character) and the line height.
//
// Rules:
// - "\r\n", "\n" and "\r" end a line, unless DT_SINGLELINE (then they take no room). A newline at the
//   very end starts no further line.
// - DT_WORDBREAK: a line that would pass the right edge breaks after the last space before the word
//   that does not fit; the spaces at the break take no room. A word wider than the whole line stays
//   whole on a line of its own. Text written without spaces (Chinese, Japanese, Thai...) also breaks
//   between its characters or words where the Unicode line-breaking rules allow (see LineBreaks.h).
// - Horizontal: DT_LEFT (default), DT_CENTER (left + (width - line width) / 2, rounded down), DT_RIGHT.
// - Vertical: the block of lines at the top (default), centred (DT_VCENTER) or at the bottom
//   (DT_BOTTOM) of the rectangle, for one line or several.
// - Tabs advance to the next multiple of eight average character widths with DT_EXPANDTABS; without it
//   a tab is as wide as a space.
// - Each paragraph is shaped once; line breaks fall between code points, so a line's width is the sum of
//   the advances of the glyphs whose clusters it holds. Every line is then put in visual order: runs of
//   right-to-left text (odd bidi level) read from right to left, numbers and Latin inside them left to
//   right, the alignment applying to the whole line as it stands.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Types.h"

namespace gk {

// One glyph of a shaped paragraph.
struct ShapedGlyph {
  uint32_t glyph = 0;    // index in its face; the code point itself for a measure without faces
  int face = -1;         // which of the measure's faces draws it; -1: the glyph is a code point
  uint32_t cluster = 0;  // first code point of the paragraph that the glyph stands for
  int advance = 0;       // pixels
  int offsetX = 0;       // pixels right of the pen position
  int offsetY = 0;       // pixels above the baseline
  uint8_t level = 0;     // bidi level of its run: odd reads right to left
  uint32_t run = 0;      // runs are numbered in logical order
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int Advance(char32_t c) const = 0;  // pixels
  virtual int LineHeight() const = 0;         // pixels from one line's top to the next
  // The paragraph's glyphs, run after run in logical order, each run's glyphs in visual order (a
  // right-to-left run's last character first). By default one glyph per character, left to right,
  // with Advance.
  virtual std::vector<ShapedGlyph> Shape(std::u32string_view paragraph) const;
};

// A glyph where the line draws it.
struct PlacedGlyph {
  uint32_t glyph = 0;
  int face = -1;
  uint32_t index = 0;  // code point of TextBlock::text it stands for (its cluster's first)
  int x = 0;           // pen position plus the glyph's own offset
  int dy = 0;          // down from the baseline
};

struct TextLine {
  size_t begin = 0;  // code points [begin, end) of TextBlock::text drawn on this line
  size_t end = 0;
  int x = 0;  // left of the first character
  int y = 0;  // top of the line cell
  int width = 0;
  size_t glyphBegin = 0;  // [glyphBegin, glyphEnd) of TextBlock::glyphs, in visual order
  size_t glyphEnd = 0;
};

struct TextBlock {
  std::u32string text;  // the decoded text, newlines included
  std::vector<int> x;   // per code point: pen position of its cluster once aligned (drawn ones only)
  std::vector<PlacedGlyph> glyphs;
  std::vector<TextLine> lines;
  int height = 0;    // lines x line height
  int width = 0;     // widest line
  gfx::Rect bounds;  // where the block lies once aligned
};

// UTF-16 to code points; unpaired surrogates become U+FFFD.
std::u32string DecodeUtf16(std::u16string_view text);

TextBlock LayoutText(std::u16string_view text, const gfx::Rect& rect, uint32_t format,
                     const TextMeasure& measure);

// What DT_CALCRECT makes of the rectangle: left and top stay, right = left + widest line, bottom =
// top + height.
gfx::Rect CalcRect(const TextBlock& block, const gfx::Rect& rect);

}  // namespace gk
