/*
 * Tests LayoutText, which splits text into lines, positions them in a box according to the DT_
 * format flags, and records each code point's x position. It measures with a fake of fixed
 * character widths, so every expected pixel value can be worked out by hand. A TextBlock holds the
 * decoded UTF-32 text, the lines as [begin, end) index ranges into it with their x, y and width,
 * the overall width, height and bounds, and one x per code point. CalcRect turns a measured block
 * back into a rectangle anchored at the box corner. DecodeUtf16 is checked on surrogate pairs and
 * lone surrogates.
 */
#include <gtest/gtest.h>

#include "platform/text/TextFormat.h"
#include "platform/text/TextLayout.h"

namespace gk {
namespace {

// Every character 10 pixels wide, except 'i' (4) and a space (5); lines 20 pixels apart.
class FakeMeasure : public TextMeasure {
 public:
  // For example, "ai b" measures 10 + 4 + 5 + 10 = 29 pixels.
  int Advance(char32_t c) const override { return c == U'i' ? 4 : c == U' ' ? 5 : 10; }
  int LineHeight() const override { return 20; }
};

// Each line is cut out of the decoded UTF-32 text, which is why the expected lines are u32
// strings.
std::vector<std::u32string> Lines(const TextBlock& block) {
  std::vector<std::u32string> out;
  for (const TextLine& line : block.lines)
    out.push_back(block.text.substr(line.begin, line.end - line.begin));
  return out;
}

const FakeMeasure kMeasure;
// The rectangle is {left, top, right, bottom}.
const gfx::Rect kBox{100, 50, 200, 150};  // 100 x 100

TEST(TextLayout, LineBreaking) {
  struct Case {
    const char* what;
    std::u16string text;
    uint32_t format;
    std::vector<std::u32string> lines;
  };
  // Exact fit: "aaa bbb ccc" is 9 * 10 + 2 * 5 = 100 pixels, which fills the 100-pixel line. The
  // ideograph cases fit ten 10-pixel characters per line.
  const Case cases[] = {
      {"one line", u"abc", 0, {U"abc"}},
      {"hard breaks of every kind", u"ab\ncd\r\nef\rgh", 0, {U"ab", U"cd", U"ef", U"gh"}},
      {"empty lines count", u"ab\n\ncd", 0, {U"ab", U"", U"cd"}},
      {"a final newline starts no line", u"ab\n", 0, {U"ab"}},
      {"no word break: long line stays whole", u"aaaaa bbbbb ccccc", 0, {U"aaaaa bbbbb ccccc"}},
      // "aaaaa bbbbb" is 105 pixels: the second word moves down and the space at the break vanishes
      {"word break", u"aaaaa bbbbb ccccc", DT_WORDBREAK, {U"aaaaa", U"bbbbb", U"ccccc"}},
      {"word break fills lines", u"aaa bbb ccc ddd eee", DT_WORDBREAK, {U"aaa bbb ccc", U"ddd eee"}},
      // exactly 100 pixels fit a 100-pixel line; one more does not
      {"exact fit", u"aaa bbb ccc", DT_WORDBREAK, {U"aaa bbb ccc"}},
      {"one pixel over", u"aaa bbb cccc", DT_WORDBREAK, {U"aaa bbb", U"cccc"}},
      {"several spaces at a break", u"aaaaaaa   bbbb", DT_WORDBREAK, {U"aaaaaaa", U"bbbb"}},
      {"a word wider than the line stays whole", u"aaaaaaaaaaaa bb", DT_WORDBREAK, {U"aaaaaaaaaaaa", U"bb"}},
      {"word break keeps hard breaks", u"aa\nbb cc", DT_WORDBREAK, {U"aa", U"bb cc"}},
      {"single line ignores newlines", u"ab\ncd", DT_SINGLELINE, {U"ab\ncd"}},
      {"single line ignores word break",
       u"aaaaa bbbbb ccccc",
       DT_SINGLELINE | DT_WORDBREAK,
       {U"aaaaa bbbbb ccccc"}},
      {"empty text has no lines", u"", DT_WORDBREAK, {}},
      // Latin breaks only at spaces, hyphens or not
      {"a hyphenated word stays whole", u"aaaa-bbbb-cccc dd", DT_WORDBREAK, {U"aaaa-bbbb-cccc", U"dd"}},
      // text written without spaces breaks between its characters: ten fit on a line
      {"Chinese wraps between ideographs",
       u"漢字漢字漢字漢字漢字漢字",
       DT_WORDBREAK,
       {U"漢字漢字漢字漢字漢字", U"漢字"}},
      {"no line begins with a full stop",
       u"あいうえおかきくけこ。さ",
       DT_WORDBREAK,
       {U"あいうえおかきくけ", U"こ。さ"}},
      {"Chinese then Latin", u"中文中文中文中文abcdef", DT_WORDBREAK, {U"中文中文中文中文", U"abcdef"}},
      {"Thai wraps between words", u"ภาษาไทยง่ายนิดเดียว", DT_WORDBREAK, {U"ภาษาไทย", U"ง่ายนิด", U"เดียว"}},
      {"no word break: Chinese stays on one line",
       u"漢字漢字漢字漢字漢字漢字",
       0,
       {U"漢字漢字漢字漢字漢字漢字"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextBlock block = LayoutText(c.text, kBox, c.format, kMeasure);
    EXPECT_EQ(Lines(block), c.lines);
    // Each line is 20 pixels tall, so empty text with no lines has height 0.
    EXPECT_EQ(block.height, int(c.lines.size()) * 20);
  }
}

TEST(TextLayout, SingleLineTakesNoRoomForNewlines) {
  const TextBlock block = LayoutText(u"ab\ncd", kBox, DT_SINGLELINE, kMeasure);
  // Only "abcd" is measured (4 * 10 = 40), so the newline adds no width.
  EXPECT_EQ(block.width, 40);
}

TEST(TextLayout, Alignment) {
  struct Case {
    uint32_t format;
    int left, top;  // of the block "aaaa" (40 x 20) in the 100 x 100 box at (100, 50)
  };
  // For the 40 x 20 block: centre gives 100 + (100 - 40) / 2 = 130, right gives 200 - 40 = 160,
  // vertical centre gives 50 + (100 - 20) / 2 = 90, and bottom gives 150 - 20 = 130.
  const Case cases[] = {
      {DT_LEFT | DT_TOP, 100, 50},
      {DT_CENTER, 130, 50},
      {DT_RIGHT, 160, 50},
      {DT_VCENTER, 100, 90},
      {DT_BOTTOM, 100, 130},
      {DT_CENTER | DT_VCENTER, 130, 90},
      {DT_RIGHT | DT_BOTTOM, 160, 130},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 130, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const TextBlock block = LayoutText(u"aaaa", kBox, c.format, kMeasure);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].x, c.left);
    EXPECT_EQ(block.lines[0].y, c.top);
    EXPECT_EQ(block.bounds.left, c.left);
    EXPECT_EQ(block.bounds.top, c.top);
    EXPECT_EQ(block.bounds.right, c.left + 40);
    EXPECT_EQ(block.bounds.bottom, c.top + 20);
  }
}

TEST(TextLayout, EachLineIsAlignedOnItsOwn) {
  // The lines are 40, 20 and 60 wide, so each is centred on its own at 130, 140 and 120. Their 60
  // pixels of height start at 50 + (100 - 60) / 2 = 70, putting the third line at 70 + 40 = 110.
  const TextBlock block = LayoutText(u"aaaa\naa\naaaaaa", kBox, DT_CENTER | DT_VCENTER, kMeasure);
  ASSERT_EQ(block.lines.size(), 3u);
  EXPECT_EQ(block.lines[0].x, 130);
  EXPECT_EQ(block.lines[1].x, 140);
  EXPECT_EQ(block.lines[2].x, 120);
  EXPECT_EQ(block.lines[0].y, 70);  // 60 pixels of text centred in 100
  EXPECT_EQ(block.lines[2].y, 110);
  // The bounds take their left and right edges from the widest line.
  EXPECT_EQ(block.bounds.left, 120);
  EXPECT_EQ(block.bounds.right, 180);
}

TEST(TextLayout, CharacterPositionsFollowTheAdvances) {
  const TextBlock block = LayoutText(u"ai b", kBox, DT_RIGHT, kMeasure);  // 10 + 4 + 5 + 10 = 29
  ASSERT_EQ(block.x.size(), 4u);
  // Right-aligned, the 29-pixel line starts at 200 - 29 = 171, and each later code point adds the
  // advances before it.
  EXPECT_EQ(block.x[0], 200 - 29);
  EXPECT_EQ(block.x[1], 200 - 29 + 10);
  EXPECT_EQ(block.x[2], 200 - 29 + 14);
  EXPECT_EQ(block.x[3], 200 - 29 + 19);
}

TEST(TextLayout, TabsExpandToEightCharacterStopsOnlyWhenAsked) {
  // Without DT_EXPANDTABS a tab is measured like a space (5 pixels). With it, the tab jumps to the
  // stop at 80 pixels (eight 10-pixel characters) and 'b' adds 10.
  EXPECT_EQ(LayoutText(u"a\tb", kBox, 0, kMeasure).width, 10 + 5 + 10);
  EXPECT_EQ(LayoutText(u"a\tb", kBox, DT_EXPANDTABS, kMeasure).width, 80 + 10);
}

TEST(TextLayout, CalcRectKeepsTheCornerAndBoundsTheText) {
  struct Case {
    std::u16string text;
    uint32_t format;
    gfx::Rect expected;
  };
  const Case cases[] = {
      {u"aaaa", 0, {100, 50, 140, 70}},
      // alignment does not move the measured rectangle: its right edge is the text's width
      {u"aaaa", DT_CENTER | DT_VCENTER, {100, 50, 140, 70}},
      {u"aaaaa bbbbb ccccc", DT_WORDBREAK, {100, 50, 150, 110}},
      // text wider than the box widens the rectangle
      {u"aaaaaaaaaaaa", DT_WORDBREAK, {100, 50, 220, 70}},
      {u"", 0, {100, 50, 100, 50}},
  };
  for (const Case& c : cases) {
    const TextBlock block = LayoutText(c.text, kBox, c.format, kMeasure);
    const gfx::Rect r = CalcRect(block, kBox);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

TEST(DecodeUtf16, PairsSurrogatesAndReplacesLoneOnes) {
  EXPECT_EQ(DecodeUtf16(u"a\u00e9"), U"a\u00e9");
  EXPECT_EQ(DecodeUtf16(u"\U0001F600"), U"\U0001F600");
  const char16_t lone[] = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00), 0};
  // A lone high surrogate and a lone low surrogate each become U+FFFD, while the characters around
  // them stay. The trailing 0 ends the array as a string.
  EXPECT_EQ(DecodeUtf16(lone), U"a\uFFFDb\uFFFD");
}

}  // namespace
}  // namespace gk
