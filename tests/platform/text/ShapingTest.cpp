#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text/FontRasterizer.h"
#include "platform/text/TextFormat.h"
#include "platform/text/TextLayout.h"

namespace gk {
namespace {

const gfx::Rect kBox{0, 0, 600, 200};

// Arial (Liberation Sans) at 32 pixels, when fontconfig finds faces for every character of `sample`;
// otherwise null with the reason to skip.
std::unique_ptr<FontRasterizer> FontCovering(std::u32string_view sample, std::string& why) {
  auto font = FontRasterizer::Create({32, 400, false, u"Arial"}, &why);
  if (!font) return nullptr;
  for (char32_t c : sample) {
    if (!font->CanDraw(c)) {
      why = "no installed font has U+" + std::to_string(uint32_t(c));
      return nullptr;
    }
  }
  return font;
}

std::vector<ShapedGlyph> Glyphs(const FontRasterizer& font, std::u32string_view text) {
  return font.Shape(text);
}

// The glyph a character gets standing alone: its isolated form.
uint32_t Alone(const FontRasterizer& font, char32_t c) {
  const auto glyphs = font.Shape(std::u32string(1, c));
  return glyphs.empty() ? 0 : glyphs[0].glyph;
}

TEST(Shaping, LatinGreekAndCyrillicKeepOneGlyphPerCharacterWithItsPlainAdvance) {
  auto font = FontRasterizer::Create({32, 700, false, u"Arial"});
  ASSERT_TRUE(font);
  // Pairs a kerning table tightens (AV, To, Wo) and letters a ligature would join (ff, fi) stay as
  // classic text drawing spaces them.
  for (std::u16string text :
       {u"AVATAR To Wo office", u"Γειά σου κόσμε", u"Привет, мир", u"Grüße, naïve café"}) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    const TextBlock block = LayoutText(text, kBox, 0, *font);
    ASSERT_EQ(block.lines.size(), 1u);
    ASSERT_EQ(block.glyphs.size(), block.text.size());
    int pen = 0;
    for (size_t i = 0; i < block.text.size(); ++i) {
      const PlacedGlyph& g = block.glyphs[i];
      EXPECT_EQ(g.index, i);
      EXPECT_EQ(g.face, 0);
      EXPECT_EQ(g.x, pen);
      EXPECT_EQ(g.dy, 0);
      EXPECT_EQ(block.x[i], pen);
      pen += font->Advance(block.text[i]);
    }
    EXPECT_EQ(block.width, pen);
  }
}

TEST(Shaping, ArabicLettersJoinAndReadFromRightToLeft) {
  std::string why;
  const std::u32string word = U"بيت";  // beh, yeh, teh: each joins the next
  auto font = FontCovering(word, why);
  if (!font) GTEST_SKIP() << why;

  const auto glyphs = Glyphs(*font, word);
  ASSERT_EQ(glyphs.size(), 3u);
  for (const ShapedGlyph& g : glyphs) {
    EXPECT_EQ(g.level % 2, 1) << "a right-to-left run";
    EXPECT_NE(g.glyph, 0u);
    // initial, medial and final forms, none of them the isolated letter
    EXPECT_NE(g.glyph, Alone(*font, word[g.cluster])) << "letter " << g.cluster;
  }
  int isolatedWidth = 0;
  for (char32_t c : word) isolatedWidth += font->Advance(c);

  const TextBlock block = LayoutText(u"بيت", kBox, 0, *font);
  ASSERT_EQ(block.lines.size(), 1u);
  const TextLine& line = block.lines[0];
  EXPECT_LT(line.width, isolatedWidth) << "joined forms are narrower than the letters apart";
  // The first letter read stands at the right end, the last at the left.
  EXPECT_GT(block.x[0], block.x[1]);
  EXPECT_GT(block.x[1], block.x[2]);
  EXPECT_EQ(block.x[2], line.x);
  const auto first =
      std::find_if(block.glyphs.begin(), block.glyphs.end(), [](auto& g) { return g.index == 0; });
  ASSERT_NE(first, block.glyphs.end());
  EXPECT_EQ(first - block.glyphs.begin(), 2) << "drawn last, at the right";
}

TEST(Shaping, NumbersAndLatinInsideArabicKeepTheirOwnOrder) {
  std::string why;
  const std::u32string text = U"عدد 123 abc";
  auto font = FontCovering(text, why);
  if (!font) GTEST_SKIP() << why;
  for (uint32_t format : {uint32_t(DT_LEFT), uint32_t(DT_RIGHT)}) {
    SCOPED_TRACE(format);
    const TextBlock block = LayoutText(u"عدد 123 abc", kBox, format, *font);
    ASSERT_EQ(block.lines.size(), 1u);
    const auto& x = block.x;
    // The line reads from the right: the Arabic word, then the number, then the Latin word, each
    // of the latter two left to right.
    EXPECT_LT(x[8], x[9]);   // a b
    EXPECT_LT(x[9], x[10]);  // b c
    EXPECT_LT(x[10], x[4]);  // c before 1
    EXPECT_LT(x[4], x[5]);   // 1 2
    EXPECT_LT(x[5], x[6]);   // 2 3
    EXPECT_LT(x[6], x[2]);   // 3 before the Arabic word
    EXPECT_LT(x[2], x[1]);
    EXPECT_LT(x[1], x[0]);
    EXPECT_EQ(x[8], block.lines[0].x);  // "abc" at the left end
    EXPECT_EQ(block.lines[0].x, format == DT_RIGHT ? kBox.right - block.lines[0].width : kBox.left);
  }
}

TEST(Shaping, DevanagariReordersItsVowelSignAndFormsConjuncts) {
  std::string why;
  auto font = FontCovering(U"कषि्", why);
  if (!font) GTEST_SKIP() << why;
  const uint32_t ka = Alone(*font, U'क');

  // ka + vowel sign i: the sign is written before (left of) the consonant it follows.
  const TextBlock ki = LayoutText(u"कि", kBox, 0, *font);
  ASSERT_EQ(ki.glyphs.size(), 2u);
  EXPECT_NE(ki.glyphs[0].glyph, ka);
  EXPECT_EQ(ki.glyphs[1].glyph, ka);
  EXPECT_LT(ki.glyphs[0].x, ki.glyphs[1].x);

  // ka + virama + ssa: one conjunct glyph, neither of its letters.
  const auto ksha = Glyphs(*font, U"क्ष");
  ASSERT_FALSE(ksha.empty());
  EXPECT_LT(ksha.size(), 3u);
  for (const ShapedGlyph& g : ksha) {
    EXPECT_NE(g.glyph, 0u);
    EXPECT_NE(g.glyph, ka);
    EXPECT_NE(g.glyph, Alone(*font, U'ष'));
  }
}

TEST(Shaping, CjkComesFromAFaceThatHasIt) {
  std::string why;
  const std::u32string text = U"漢字かなカナ";
  auto font = FontCovering(text, why);
  if (!font) GTEST_SKIP() << why;
  const auto glyphs = Glyphs(*font, text);
  ASSERT_EQ(glyphs.size(), text.size());
  for (const ShapedGlyph& g : glyphs) {
    SCOPED_TRACE(g.cluster);
    EXPECT_NE(g.glyph, 0u) << "not the missing-glyph box";
    EXPECT_GT(g.face, 0) << "a fallback face: Liberation has no CJK";
    EXPECT_EQ(g.advance, glyphs[0].advance) << "full-width characters";
    EXPECT_GT(g.advance, font->LineHeight() / 2);
    const GlyphBitmap bitmap = font->RenderGlyph(g.face, g.glyph);
    EXPECT_GT(bitmap.width * bitmap.height, 0);
  }
}

TEST(Shaping, WordBreakAndAlignmentUseShapedWidths) {
  std::string why;
  const std::u16string text = u"مرحبا بالعالم الجميل هنا";
  auto font = FontCovering(std::u32string(DecodeUtf16(text)), why);
  if (!font) GTEST_SKIP() << why;
  const gfx::Rect box{10, 10, 170, 300};
  const TextBlock block = LayoutText(text, box, DT_WORDBREAK | DT_RIGHT, *font);
  ASSERT_GE(block.lines.size(), 2u);
  for (const TextLine& line : block.lines) {
    SCOPED_TRACE(line.begin);
    EXPECT_LE(line.width, box.right - box.left);
    EXPECT_EQ(line.x + line.width, box.right);
    // The glyphs fill the line from its left to its right edge exactly.
    int advances = 0;
    for (const ShapedGlyph& g :
         font->Shape(std::u32string_view(block.text).substr(line.begin, line.end - line.begin))) {
      advances += g.advance;
    }
    EXPECT_EQ(advances, line.width);
    ASSERT_LT(line.glyphBegin, line.glyphEnd);
    EXPECT_EQ(block.glyphs[line.glyphBegin].x, line.x);
    // Read from the right: the line's first code point stands at its right end.
    EXPECT_EQ(block.x[line.begin], std::max_element(block.x.begin() + ptrdiff_t(line.begin),
                                                    block.x.begin() + ptrdiff_t(line.end))[0]);
  }
  // The first words stay on the first line.
  EXPECT_EQ(block.lines[0].begin, 0u);
  gfx::Rect measured = box;
  const TextBlock calc = LayoutText(text, measured, DT_WORDBREAK | DT_RIGHT | DT_CALCRECT, *font);
  measured = CalcRect(calc, measured);
  int widest = 0;
  for (const TextLine& line : block.lines) widest = std::max(widest, line.width);
  EXPECT_EQ(measured.right - measured.left, widest);
}

TEST(Shaping, OddTextsLayOutWithEveryGlyphOnItsLine) {
  auto font = FontRasterizer::Create({24, 400, false, u"Arial"});
  ASSERT_TRUE(font);
  std::u16string embeddings;
  for (int i = 0; i < 130; ++i) embeddings += u"\u202B\u202A";  // deeper than bidi levels go
  embeddings += u"abc عدد";
  std::u16string mixed;
  const std::u16string pieces = u"aب1 क्ष漢\u0301\t\u200D";
  for (int i = 0; i < 10000; ++i) mixed += pieces[size_t(i) % pieces.size()];
  const std::pair<const char*, std::u16string> cases[] = {
      {"marks with nothing to sit on", u"\u0301\u0301 \u093F"},
      {"an override turns Latin round", u"\u202Eabc\u202C def"},
      {"embeddings past the deepest level", embeddings},
      {"joiners, noncharacters, a lone surrogate", u"a\u200Db\uFFFF\uFFFE\xD800x"},
      {"tabs around Arabic", u"\t\tا\t1"},
      {"ten thousand mixed characters", mixed},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    for (uint32_t format :
         {uint32_t(0), uint32_t(DT_WORDBREAK | DT_EXPANDTABS | DT_RIGHT), uint32_t(DT_SINGLELINE)}) {
      const TextBlock block = LayoutText(text, gfx::Rect{0, 0, 300, 100}, format, *font);
      ASSERT_FALSE(block.lines.empty());
      for (const TextLine& line : block.lines) {
        ASSERT_LE(line.glyphBegin, line.glyphEnd);
        ASSERT_LE(line.glyphEnd, block.glyphs.size());
        for (size_t g = line.glyphBegin; g < line.glyphEnd; ++g) {
          const PlacedGlyph& glyph = block.glyphs[g];
          ASSERT_GE(glyph.index, line.begin);
          ASSERT_LT(glyph.index, line.end);
          EXPECT_GE(glyph.x, line.x - font->LineHeight());
          EXPECT_LE(glyph.x, line.x + line.width + font->LineHeight());
        }
      }
    }
  }
}

}  // namespace
}  // namespace gk
