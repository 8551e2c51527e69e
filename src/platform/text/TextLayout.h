#pragma once
// Line breaking, measuring and alignment of DrawText, apart from any device or font file: the caller
// supplies the advance of each character and the line height.
//
// Rules:
// - "\r\n", "\n" and "\r" end a line, unless DT_SINGLELINE (then they take no room). A newline at the
//   very end starts no further line.
// - DT_WORDBREAK: a line that would pass the right edge breaks after the last space before the word
//   that does not fit; the spaces at the break take no room. A word wider than the whole line stays
//   whole on a line of its own.
// - Horizontal: DT_LEFT (default), DT_CENTER (left + (width - line width) / 2, rounded down), DT_RIGHT.
// - Vertical: the block of lines at the top (default), centred (DT_VCENTER) or at the bottom
//   (DT_BOTTOM) of the rectangle, for one line or several.
// - Tabs advance to the next multiple of eight average character widths with DT_EXPANDTABS; without it
//   a tab is as wide as a space.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Types.h"

namespace gk {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual int Advance(char32_t c) const = 0;  // pixels
    virtual int LineHeight() const = 0;         // pixels from one line's top to the next
};

struct TextLine {
    size_t begin = 0;  // code points [begin, end) of TextBlock::text drawn on this line
    size_t end = 0;
    int x = 0;         // left of the first character
    int y = 0;         // top of the line cell
    int width = 0;
};

struct TextBlock {
    std::u32string text;  // the decoded text, newlines included
    std::vector<int> x;   // per code point: left of the character once aligned (drawn ones only)
    std::vector<TextLine> lines;
    int height = 0;                // lines x line height
    int width = 0;                 // widest line
    gfx::Rect bounds;              // where the block lies once aligned
};

// UTF-16 to code points; unpaired surrogates become U+FFFD.
std::u32string DecodeUtf16(std::u16string_view text);

TextBlock LayoutText(std::u16string_view text, const gfx::Rect& rect, uint32_t format, const TextMeasure& measure);

// What DT_CALCRECT makes of the rectangle: left and top stay, right = left + widest line, bottom =
// top + height.
gfx::Rect CalcRect(const TextBlock& block, const gfx::Rect& rect);

}  // namespace gk
