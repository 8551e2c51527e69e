#include "platform/text/TextLayout.h"

#include <algorithm>
#include <cstddef>

#include "platform/text/LineBreaks.h"
#include "platform/text/TextFormat.h"

namespace gk {
namespace {

bool IsNewline(char32_t c) {
  return c == U'\n' || c == U'\r';
}
bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t';
}

// Advances of the code points of the text: the glyphs' advances summed on their clusters' first code
// points, a newline taking no room and a tab reaching to the next stop.
struct Measurer {
  const std::u32string& text;
  const std::vector<int>& glyphAdvance;  // per code point
  uint32_t format;
  int tabStop;
  int spaceWidth;

  int Advance(size_t i, int x) const {
    const char32_t c = text[i];
    if (IsNewline(c)) return 0;
    if (c == U'\t') {
      if ((format & DT_EXPANDTABS) && tabStop > 0) return tabStop - (x % tabStop);
      return spaceWidth;
    }
    return glyphAdvance[i];
  }
  int Width(size_t begin, size_t end) const {
    int x = 0;
    for (size_t i = begin; i < end; ++i) x += Advance(i, x);
    return x;
  }
};

// A run of shaped glyphs: [from, to) of the paragraph's glyphs, the code points it covers, and whether
// its clusters fall (a right-to-left run, glyphs in visual order) or rise.
struct RunSpan {
  size_t from, to;
  uint32_t firstCluster, lastCluster;
  bool falling;
};

// Reorders the runs of a line for display: from the highest level down to the lowest odd one, every
// stretch of runs at that level or above turns round. A run's own glyphs are already in visual order.
void ReorderRuns(std::vector<std::pair<size_t, size_t>>& runs, const std::vector<uint8_t>& levels) {
  if (runs.empty()) return;
  uint8_t highest = 0, lowestOdd = 0xFF;
  for (uint8_t level : levels) {
    highest = std::max(highest, level);
    if (level & 1) lowestOdd = std::min(lowestOdd, level);
  }
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int level = highest; level >= int(lowestOdd) && level > 0; --level) {
    for (size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
  std::vector<std::pair<size_t, size_t>> visual;
  visual.reserve(runs.size());
  for (size_t i : order) visual.push_back(runs[i]);
  runs = std::move(visual);
}

}  // namespace

std::vector<ShapedGlyph> TextMeasure::Shape(std::u32string_view paragraph) const {
  std::vector<ShapedGlyph> glyphs(paragraph.size());
  for (size_t i = 0; i < paragraph.size(); ++i) {
    glyphs[i].glyph = paragraph[i];
    glyphs[i].cluster = uint32_t(i);
    glyphs[i].advance = Advance(paragraph[i]);
  }
  return glyphs;
}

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

TextBlock LayoutText(std::u16string_view source, const gfx::Rect& rect, uint32_t format,
                     const TextMeasure& measure) {
  TextBlock block;
  block.text = DecodeUtf16(source);
  const std::u32string& text = block.text;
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

  // Each paragraph shaped once; its glyphs' clusters made indices of the whole text.
  std::vector<ShapedGlyph> shaped;
  std::vector<size_t> paragraphGlyphs;  // start of each paragraph's glyphs in `shaped`
  std::vector<int> glyphAdvance(text.size(), 0);
  uint32_t runBase = 0;
  for (auto [begin, end] : paragraphs) {
    paragraphGlyphs.push_back(shaped.size());
    std::vector<ShapedGlyph> glyphs = measure.Shape(std::u32string_view(text).substr(begin, end - begin));
    uint32_t runs = 0;
    for (ShapedGlyph& g : glyphs) {
      if (g.cluster >= end - begin) continue;  // a measure's stray glyph: nothing to stand for
      g.cluster += uint32_t(begin);
      g.advance = std::max(0, g.advance);
      runs = std::max(runs, g.run + 1);
      g.run += runBase;
      glyphAdvance[g.cluster] += g.advance;
      shaped.push_back(g);
    }
    runBase += runs;
  }
  paragraphGlyphs.push_back(shaped.size());
  // The runs of each paragraph, with the code points they cover.
  std::vector<RunSpan> paragraphRuns;
  std::vector<size_t> paragraphRunStart;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    paragraphRunStart.push_back(paragraphRuns.size());
    for (size_t g = paragraphGlyphs[p]; g < paragraphGlyphs[p + 1]; ++g) {
      const ShapedGlyph& glyph = shaped[g];
      if (g == paragraphGlyphs[p] || shaped[g - 1].run != glyph.run) {
        paragraphRuns.push_back({g, g, glyph.cluster, glyph.cluster, bool(glyph.level & 1)});
      }
      RunSpan& run = paragraphRuns.back();
      run.to = g + 1;
      run.firstCluster = std::min(run.firstCluster, glyph.cluster);
      run.lastCluster = std::max(run.lastCluster, glyph.cluster);
    }
  }
  paragraphRunStart.push_back(paragraphRuns.size());
  const Measurer m{text, glyphAdvance, format, 8 * std::max(1, measure.Advance(U'x')),
                   std::max(0, measure.Advance(U' '))};

  std::vector<size_t> lineParagraph;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const auto [begin, end] = paragraphs[p];
    if (!wordBreak) {
      block.lines.push_back({begin, end, 0, 0, m.Width(begin, end)});
      lineParagraph.push_back(p);
      continue;
    }
    // Chinese, Japanese, Thai and the like also break between the words they write without spaces.
    const std::vector<bool> softBreak =
        BreaksWithoutSpaces(std::u32string_view(text).substr(begin, end - begin));
    size_t lineBegin = begin;
    while (true) {
      // Take words while they fit; a line always takes at least one word.
      size_t pos = lineBegin, lineEnd = lineBegin;
      int x = 0;
      bool broke = false;
      while (pos < end) {
        size_t wordEnd = pos;
        while (wordEnd < end && IsSpace(text[wordEnd])) ++wordEnd;
        while (wordEnd < end && !IsSpace(text[wordEnd])) {
          ++wordEnd;
          if (wordEnd < end && softBreak[wordEnd - begin]) break;
        }
        const int wordX = x + m.Width(pos, wordEnd);
        if (wordX > rectWidth && lineEnd > lineBegin) {
          broke = true;
          break;
        }
        x = wordX;
        pos = lineEnd = wordEnd;
      }
      size_t visibleEnd = lineEnd;
      while (visibleEnd > lineBegin && IsSpace(text[visibleEnd - 1])) --visibleEnd;
      block.lines.push_back({lineBegin, visibleEnd, 0, 0, m.Width(lineBegin, visibleEnd)});
      lineParagraph.push_back(p);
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
  std::vector<int> charAdvance(text.size(), 0);
  std::vector<bool> placed(text.size(), false);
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
    // Tabs and newlines measured where they stand in reading order.
    int pen = 0;
    for (size_t c = line.begin; c < line.end; ++c) {
      charAdvance[c] = m.Advance(c, pen);
      pen += charAdvance[c];
    }
    // The line's glyphs, cut into runs in logical order, then put in visual order.
    const size_t p = lineParagraph[i];
    std::vector<std::pair<size_t, size_t>> runs;
    std::vector<uint8_t> levels;
    // Runs hold successive stretches of code points, and within a run the clusters rise (left to
    // right) or fall (right to left), so the line's part of each is found by bisection.
    auto firstRun = std::partition_point(paragraphRuns.begin() + std::ptrdiff_t(paragraphRunStart[p]),
                                         paragraphRuns.begin() + std::ptrdiff_t(paragraphRunStart[p + 1]),
                                         [&](const RunSpan& r) { return r.lastCluster < line.begin; });
    for (auto r = firstRun; r != paragraphRuns.begin() + std::ptrdiff_t(paragraphRunStart[p + 1]); ++r) {
      if (r->firstCluster >= line.end) break;
      const auto from = shaped.cbegin() + std::ptrdiff_t(r->from),
                 to = shaped.cbegin() + std::ptrdiff_t(r->to);
      std::vector<ShapedGlyph>::const_iterator a, b;
      if (r->falling) {
        a = std::partition_point(from, to, [&](const ShapedGlyph& g) { return g.cluster >= line.end; });
        b = std::partition_point(a, to, [&](const ShapedGlyph& g) { return g.cluster >= line.begin; });
      } else {
        a = std::partition_point(from, to, [&](const ShapedGlyph& g) { return g.cluster < line.begin; });
        b = std::partition_point(a, to, [&](const ShapedGlyph& g) { return g.cluster < line.end; });
      }
      if (a == b) continue;
      runs.push_back({size_t(a - shaped.cbegin()), size_t(b - shaped.cbegin())});
      levels.push_back(a->level);
    }
    ReorderRuns(runs, levels);
    line.glyphBegin = block.glyphs.size();
    int x = line.x;
    for (auto [from, to] : runs) {
      for (size_t g = from; g < to; ++g) {
        const ShapedGlyph& glyph = shaped[g];
        const char32_t c = text[glyph.cluster];
        if (!placed[glyph.cluster]) {
          block.x[glyph.cluster] = x;
          placed[glyph.cluster] = true;
        }
        block.glyphs.push_back({glyph.glyph, glyph.face, glyph.cluster, x + glyph.offsetX, -glyph.offsetY});
        x += (IsNewline(c) || c == U'\t') ? charAdvance[glyph.cluster] : glyph.advance;
      }
    }
    line.glyphEnd = block.glyphs.size();
    // Code points inside a cluster share its pen position.
    if (line.begin < line.end && !placed[line.begin]) block.x[line.begin] = line.x;
    for (size_t c = line.begin + 1; c < line.end; ++c) {
      if (!placed[c]) block.x[c] = block.x[c - 1];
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
