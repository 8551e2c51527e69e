#include "platform/text/TextLayout.h"

#include <algorithm>

#include "platform/text/TextFormat.h"

namespace gk {
namespace {

bool IsNewline(char32_t c) { return c == U'\n' || c == U'\r'; }
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

struct Measurer {
    const TextMeasure& measure;
    uint32_t format;
    int tabStop;

    int Advance(char32_t c, int x) const {
        if (IsNewline(c)) return 0;
        if (c == U'\t') {
            if ((format & DT_EXPANDTABS) && tabStop > 0) return tabStop - (x % tabStop);
            return measure.Advance(U' ');
        }
        return std::max(0, measure.Advance(c));
    }
    int Width(const std::u32string& text, size_t begin, size_t end) const {
        int x = 0;
        for (size_t i = begin; i < end; ++i) x += Advance(text[i], x);
        return x;
    }
};

}  // namespace

std::u32string DecodeUtf16(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

TextBlock LayoutText(std::u16string_view source, const gfx::Rect& rect, uint32_t format, const TextMeasure& measure) {
    TextBlock block;
    block.text = DecodeUtf16(source);
    const std::u32string& text = block.text;
    const Measurer m{measure, format, 8 * std::max(1, measure.Advance(U'x'))};
    const int lineHeight = std::max(0, measure.LineHeight());
    const int rectWidth = rect.right - rect.left;
    const bool singleLine = format & DT_SINGLELINE;
    const bool wordBreak = (format & DT_WORDBREAK) && !singleLine;

    // Paragraphs: runs between hard line ends.
    std::vector<std::pair<size_t, size_t>> paragraphs;
    if (singleLine) {
        paragraphs.push_back({0, text.size()});
    } else {
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (!IsNewline(text[i])) continue;
            paragraphs.push_back({start, i});
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            start = i + 1;
        }
        if (start < text.size() || paragraphs.empty()) paragraphs.push_back({start, text.size()});
    }
    if (text.empty()) paragraphs.clear();

    for (auto [begin, end] : paragraphs) {
        if (!wordBreak) {
            block.lines.push_back({begin, end, 0, 0, m.Width(text, begin, end)});
            continue;
        }
        size_t lineBegin = begin;
        while (true) {
            // Take words while they fit; a line always takes at least one word.
            size_t pos = lineBegin, lineEnd = lineBegin;
            int x = 0;
            bool broke = false;
            while (pos < end) {
                size_t wordEnd = pos;
                while (wordEnd < end && IsSpace(text[wordEnd])) ++wordEnd;
                while (wordEnd < end && !IsSpace(text[wordEnd])) ++wordEnd;
                const int wordX = x + m.Width(text, pos, wordEnd);
                if (wordX > rectWidth && lineEnd > lineBegin) {
                    broke = true;
                    break;
                }
                x = wordX;
                pos = lineEnd = wordEnd;
            }
            size_t visibleEnd = lineEnd;
            while (visibleEnd > lineBegin && IsSpace(text[visibleEnd - 1])) --visibleEnd;
            block.lines.push_back({lineBegin, visibleEnd, 0, 0, m.Width(text, lineBegin, visibleEnd)});
            if (!broke) break;
            lineBegin = lineEnd;
            while (lineBegin < end && IsSpace(text[lineBegin])) ++lineBegin;  // spaces at the break take no room
            if (lineBegin >= end) break;
        }
    }

    block.height = int(block.lines.size()) * lineHeight;
    int top = rect.top;
    if (format & DT_VCENTER) {
        top = rect.top + ((rect.bottom - rect.top) - block.height) / 2;
    } else if (format & DT_BOTTOM) {
        top = rect.bottom - block.height;
    }
    block.bounds = {rect.left, top, rect.left, top + block.height};
    block.x.assign(text.size(), 0);
    bool first = true;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        TextLine& line = block.lines[i];
        if (format & DT_CENTER) {
            line.x = rect.left + (rectWidth - line.width) / 2;
        } else if (format & DT_RIGHT) {
            line.x = rect.right - line.width;
        } else {
            line.x = rect.left;
        }
        line.y = top + int(i) * lineHeight;
        int pen = 0;
        for (size_t c = line.begin; c < line.end; ++c) {
            block.x[c] = line.x + pen;
            pen += m.Advance(text[c], pen);
        }
        block.width = std::max(block.width, line.width);
        if (first || line.x < block.bounds.left) block.bounds.left = line.x;
        if (first || line.x + line.width > block.bounds.right) block.bounds.right = line.x + line.width;
        first = false;
    }
    return block;
}

gfx::Rect CalcRect(const TextBlock& block, const gfx::Rect& rect) {
    return {rect.left, rect.top, rect.left + block.width, rect.top + block.height};
}

}  // namespace gk
