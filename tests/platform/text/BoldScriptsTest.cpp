// Bold text stays bold in every script: a script whose face has no bold of its own (Devanagari here)
// is made bold from its regular face, as strongly as the Latin bold differs from its regular.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/FontRasterizer.h"

namespace gk {
namespace {

long Ink(const GlyphBitmap& g) {
  long sum = 0;
  for (uint8_t v : g.coverage) sum += v;
  return sum;
}

// The ink of a paragraph shaped and drawn glyph by glyph, as text objects draw it.
long ShapedInk(const FontRasterizer& font, std::u32string_view text) {
  long sum = 0;
  for (const ShapedGlyph& glyph : font.Shape(text)) sum += Ink(font.RenderGlyph(glyph.face, glyph.glyph));
  return sum;
}

TEST(BoldScripts, BoldDevanagariHasMarkedlyMoreInkThanRegular) {
  // A Latin face that borrows Devanagari from another, the Windows faces for Devanagari, and a
  // Devanagari face asked for by its own name.
  struct Case {
    const char16_t* face;
    int height;
  };
  for (Case c : {Case{u"Arial", 20}, Case{u"Arial", 32}, Case{u"Arial", 48}, Case{u"Mangal", 32},
                 Case{u"Nirmala UI", 32}, Case{u"Lohit Devanagari", 32}}) {
    const int height = c.height;
    SCOPED_TRACE(std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)) + " " +
                 std::to_string(height));
    auto regular = FontRasterizer::Create({height, 400, false, c.face});
    auto bold = FontRasterizer::Create({height, 700, false, c.face});
    ASSERT_TRUE(regular && bold);
    if (!bold->CanDraw(U'\u0928')) GTEST_SKIP() << "no Devanagari font installed";
    // As strong a difference as between the Latin faces' regular and bold.
    const double latin = double(ShapedInk(*bold, U"Hamburg")) / double(ShapedInk(*regular, U"Hamburg"));
    const double deva = double(ShapedInk(*bold, U"\u0928\u092E\u0938\u094D\u0924\u0947")) /
                        double(ShapedInk(*regular, U"\u0928\u092E\u0938\u094D\u0924\u0947"));
    EXPECT_GT(latin, 1.15);
    EXPECT_GT(deva, 1.15);
    EXPECT_GT(deva, latin * 0.8) << "latin " << latin << ", devanagari " << deva;
    EXPECT_GT(Ink(bold->Render(U'\u0915')), Ink(regular->Render(U'\u0915')) * 5 / 4);
  }
}

}  // namespace
}  // namespace gk
