/*
 * Checks how a requested face such as {height, weight, italic, name} becomes a font on this system
 * and how the resulting rasterizer draws it. FontFamilyFor maps a Windows face name to a family,
 * and MatchFont resolves that request to a font file. FontRasterizer::Create builds a drawing
 * object from the same request, which then answers metrics (LineHeight, Ascent, Descent, Advance)
 * and renders a code point into a GlyphBitmap of 8-bit coverage rows. The expectations depend on
 * the Liberation and DejaVu faces being installed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text/FontRasterizer.h"

namespace gk {
namespace {

TEST(FontFamilyFor, ClassicWindowsFacesMapToMetricCompatibleOnes) {
  // Names are matched ignoring case and surrounding spaces, a family that needs no mapping comes
  // back unchanged, and an empty name falls back to the sans family.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"Arial", "Liberation Sans"},
      {u"arial", "Liberation Sans"},
      {u"  Tahoma ", "Liberation Sans"},
      {u"Verdana", "Liberation Sans"},
      {u"Times New Roman", "Liberation Serif"},
      {u"Courier New", "Liberation Mono"},
      {u"Arial Narrow", "Liberation Sans Narrow"},
      {u"DejaVu Serif", "DejaVu Serif"},
      {u"", "Liberation Sans"},
  };
  for (const auto& [face, family] : cases) EXPECT_EQ(FontFamilyFor(face), family);
}

TEST(MatchFont, FindsTheLiberationFacesAndFallsBackForUnknownOnes) {
  struct Case {
    std::u16string face;
    uint32_t weight;
    bool italic;
    std::string family;  // empty: any face will do
  };
  const Case cases[] = {
      {u"Arial", 400, false, "Liberation Sans"},
      {u"Times New Roman", 700, false, "Liberation Serif"},
      {u"Courier New", 400, true, "Liberation Mono"},
      {u"No Such Face Anywhere 123", 400, false, ""},
  };
  for (const Case& c : cases) {
    // The face names in these cases are ASCII, so copying each UTF-16 unit into a char gives a
    // readable trace label.
    SCOPED_TRACE(std::string(c.face.begin(), c.face.end()));
    FontMatch match;
    std::string error;
    // The braced request is {height, weight, italic, face}, the same order Create takes below. An
    // unknown face must still match some file, so only the file is checked for every case.
    ASSERT_TRUE(MatchFont({32, c.weight, c.italic, c.face}, match, error)) << error;
    EXPECT_FALSE(match.file.empty());
    if (!c.family.empty()) {
      EXPECT_EQ(match.family, c.family);
    }
  }
}

TEST(FontRasterizer, HeightFollowsTheCellOrCharacterConvention) {
  for (int height : {12, 20, 32, 57}) {
    SCOPED_TRACE(height);
    // A positive height asks for the whole line cell, so LineHeight must equal it exactly.
    auto cell = FontRasterizer::Create({height, 400, false, u"Arial"});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->LineHeight(), height);  // positive: the whole cell
    // A negative height asks for the em size instead, so the line cell comes out taller than the
    // number given.
    auto character = FontRasterizer::Create({-height, 400, false, u"Arial"});
    ASSERT_TRUE(character);
    EXPECT_GT(character->LineHeight(), height);  // negative: the em, the cell is taller
    const GlyphBitmap capital = character->Render(U'H');
    EXPECT_LE(capital.height, height);
    // For height 20 a capital H must be between 20 * 6 / 10 = 12 and 20 rows tall.
    EXPECT_GE(capital.height, height * 6 / 10);  // a capital is most of the em
  }
}

TEST(FontRasterizer, GlyphsSitOnTheBaselineInsideTheCell) {
  auto font = FontRasterizer::Create({40, 400, false, u"Arial"});
  ASSERT_TRUE(font);
  // The ascent above the baseline plus the descent below it must fill the 40-pixel cell exactly.
  EXPECT_EQ(font->Ascent() + font->Descent(), 40);
  // Descenders (g, j, y) and the tall bar reach furthest below and above the baseline.
  for (char32_t c : std::u32string(U"Hgjy|")) {
    const GlyphBitmap glyph = font->Render(c);
    EXPECT_GT(glyph.width, 0);
    // glyph.top is the number of rows the bitmap rises above the baseline, so height - top is how
    // far it hangs below.
    EXPECT_LE(glyph.top, font->Ascent());
    EXPECT_LE(glyph.height - glyph.top, font->Descent());
    EXPECT_EQ(glyph.coverage.size(), size_t(glyph.width) * glyph.height);
    // Some pixel must be close to full coverage (255), so glyphs are not drawn faint.
    EXPECT_GT(*std::max_element(glyph.coverage.begin(), glyph.coverage.end()), 200);
  }
  // A space has an empty bitmap but still moves the pen.
  EXPECT_EQ(font->Render(U' ').width, 0);
  EXPECT_GT(font->Advance(U' '), 0);
}

TEST(FontRasterizer, BoldAndItalicChangeTheShape) {
  auto regular = FontRasterizer::Create({32, 400, false, u"Arial"});
  auto bold = FontRasterizer::Create({32, 700, false, u"Arial"});
  auto italic = FontRasterizer::Create({32, 400, true, u"Arial"});
  ASSERT_TRUE(regular && bold && italic);
  auto ink = [](const GlyphBitmap& g) {
    long sum = 0;
    for (uint8_t v : g.coverage) sum += v;
    return sum;
  };
  // Bold must carry over a quarter more ink than regular. For example, a regular total of 10000
  // needs a bold total above 12500, using integer division.
  EXPECT_GT(ink(bold->Render(U'l')), ink(regular->Render(U'l')) * 5 / 4);
  // The slant makes the italic bitmap wider than the upright one.
  EXPECT_GT(italic->Render(U'l').width, regular->Render(U'l').width);
  EXPECT_GE(bold->Advance(U'm'), regular->Advance(U'm'));
}

TEST(FontRasterizer, MonospacedFaceHasEqualAdvances) {
  auto mono = FontRasterizer::Create({20, 400, false, u"Courier New"});
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->Advance(U'i'), mono->Advance(U'W'));
  auto sans = FontRasterizer::Create({20, 400, false, u"Arial"});
  EXPECT_LT(sans->Advance(U'i'), sans->Advance(U'W'));
}

TEST(FontRasterizer, MissingCharactersStillRender) {
  auto font = FontRasterizer::Create({24, 400, false, u"Arial"});
  ASSERT_TRUE(font);
  // U+10FFFD is a private-use code point that the face lacks, yet rendering it must still advance
  // the pen.
  EXPECT_FALSE(font->HasGlyph(0x10FFFD));
  const GlyphBitmap glyph = font->Render(0x10FFFD);  // the face's missing-glyph box
  EXPECT_GT(glyph.advance, 0);
}

}  // namespace
}  // namespace gk

namespace gk {
namespace {

// Characters the Liberation faces lack (Armenian, Georgian, Hebrew points, arrows, a few symbols) come
// from another installed face, never as the missing-glyph box.
TEST(FontRasterizerFallback, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
  auto font = FontRasterizer::Create({32, 400, false, u"Arial"});
  ASSERT_NE(font, nullptr);
  // This bitmap serves as the reference shape that fallback glyphs must not equal.
  const GlyphBitmap box = font->Render(U'\U0010FFFD');  // no font has it: the missing-glyph shape
  int tried = 0;
  for (char32_t c : {U'Ա', U'Ⴀ', U'⇶', U'∰', U'ℵ', U'Ж', U'é', U'Ω'}) {
    // Characters no installed font covers are skipped, so they are not counted in `tried`.
    if (!font->CanDraw(c)) continue;  // no installed font covers it
    ++tried;
    const GlyphBitmap glyph = font->Render(c);
    EXPECT_GT(glyph.advance, 0) << uint32_t(c);
    // A glyph counts as the box only if its size and every coverage byte match the reference.
    EXPECT_FALSE(glyph.width == box.width && glyph.height == box.height && glyph.coverage == box.coverage)
        << "U+" << std::hex << uint32_t(c) << " drawn as the missing-glyph box";
  }
  // At least 6 of the 8 sample characters must have been drawable for the test to mean anything.
  EXPECT_GE(tried, 6) << "the DejaVu and Liberation faces cover most of these";
}

}  // namespace
}  // namespace gk
