/*
 * Tests text drawing on a headless device: each draw clears the back buffer, calls Font::DrawText
 * between BeginScene and EndScene, presents, reads the back buffer back and reduces it to the
 * bounding box of bright pixels. That ink box is then checked against the rectangle, against
 * Font::Layout's block, or against what DT_CALCRECT measures. The FontDraw fixture owns the device
 * and a 32-pixel bold Arial font, and its SetUp skips when no headless device can be made. Tests
 * that need a script skip when Missing finds a character no installed font draws. Frames are saved
 * as PNGs under GK_TEST_OUTPUT for a look.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "platform/text/Font.h"

namespace gk {
namespace {

using namespace gk::gfx;

struct Ink {
  // Left/top start huge and right/bottom at -1, so the first inked pixel sets all four; with count
  // 0 the box holds no meaning.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right/bottom exclusive
  int count = 0;
  bool Any() const { return count > 0; }
};

// Pixels brighter than the background in any channel.
Ink FindInk(const Pixels& pixels, uint32_t threshold = 48) {
  // Only the three low bytes are tested and the top byte is ignored. With the default threshold
  // 48, a pixel 0xFF303030 has every channel at exactly 48 and is not ink; 0xFF313030 is.
  Ink ink;
  for (uint32_t y = 0; y < pixels.height; ++y) {
    for (uint32_t x = 0; x < pixels.width; ++x) {
      const uint32_t c = pixels.At(x, y);
      if (((c >> 16) & 0xFF) > threshold || ((c >> 8) & 0xFF) > threshold || (c & 0xFF) > threshold) {
        ink.left = std::min(ink.left, int(x));
        ink.top = std::min(ink.top, int(y));
        // Adding one keeps right and bottom exclusive, so right - left is the inked width.
        ink.right = std::max(ink.right, int(x) + 1);
        ink.bottom = std::max(ink.bottom, int(y) + 1);
        ink.count++;
      }
    }
  }
  return ink;
}

class FontDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParameters params;
    params.backBufferWidth = 320;
    params.backBufferHeight = 200;
    std::string error;
    device = Device::CreateHeadless(params, &error);
    if (!device) GTEST_SKIP() << "no headless device: " << error;
    font = Font::Create(*device, {32, 700, false, u"Arial"}, &error);
    ASSERT_TRUE(font) << error;
  }

  // EXPECT rather than ASSERT lets the back buffer still be read when BeginScene fails. DrawText's
  // return value, the drawn text's height, goes to *result when it is given.
  Pixels Draw(std::u16string_view text, Rect rect, uint32_t format, uint32_t color,
              uint32_t background = 0xFF000000, int* result = nullptr) {
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
    const int height = font->DrawText(text, &rect, format, color);
    if (result) *result = height;
    device->EndScene();
    EXPECT_EQ(device->Present(), D3D_OK);
    return device->ReadBackBuffer();
  }

  void Save(const Pixels& pixels, const std::string& name) {
    // The output directory may not exist yet, and WritePng needs it.
    std::filesystem::create_directories(GK_TEST_OUTPUT);
    image::WritePng(std::string(GK_TEST_OUTPUT) + "/" + name + ".png",
                    {pixels.width, pixels.height, pixels.rgba});
  }

  std::unique_ptr<Device> device;
  FontPtr font;
};

// Why a test of these characters must skip: a character no installed font has.
std::string Missing(const Font& font, std::u16string_view text) {
  for (char32_t c : DecodeUtf16(text)) {
    // Spaces, newlines and other code points up to U+0020 are passed over, so only visible
    // characters can force a skip; the code point is printed in decimal.
    if (c > U' ' && !font.Rasterizer().CanDraw(c))
      return "no installed font has U+" + std::to_string(uint32_t(c));
  }
  return {};
}

TEST_F(FontDraw, DrawnPixelsLieInTheMeasuredRectangleAndFollowTheAlignment) {
  const Rect box{20, 20, 300, 180};
  struct Case {
    const char* name;
    uint32_t format;
  };
  const Case cases[] = {
      {"top-left", DT_LEFT | DT_TOP},
      {"top-centre", DT_CENTER},
      {"top-right", DT_RIGHT},
      {"middle-left", DT_VCENTER},
      {"centre", DT_CENTER | DT_VCENTER},
      {"bottom-right", DT_RIGHT | DT_BOTTOM},
      {"two-lines-centre", DT_CENTER | DT_VCENTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the "two-lines-centre" case draws two lines, so the vertical centring is also checked
    // for a block taller than one line.
    const std::u16string text = std::string(c.name) == "two-lines-centre" ? u"Hello\nWorld wide" : u"Hello";
    const Pixels pixels = Draw(text, box, c.format, 0xFFFFFFFF);
    Save(pixels, std::string("text-") + c.name);
    const Ink ink = FindInk(pixels);
    ASSERT_TRUE(ink.Any());

    // the measured block, placed as DrawText places it
    const TextBlock block = font->Layout(text, box, c.format);
    // One pixel of horizontal slack covers side bearings; vertically the ink must lie inside the
    // block exactly.
    EXPECT_GE(ink.left, block.bounds.left - 1);
    EXPECT_LE(ink.right, block.bounds.right + 1);
    EXPECT_GE(ink.top, block.bounds.top);
    EXPECT_LE(ink.bottom, block.bounds.bottom);
    // and the measured size from DT_CALCRECT is that block's size
    Rect measured = box;
    font->DrawText(text, &measured, c.format | DT_CALCRECT, 0xFFFFFFFF);
    EXPECT_EQ(measured.right - measured.left, block.bounds.right - block.bounds.left);
    EXPECT_EQ(measured.bottom - measured.top, block.bounds.bottom - block.bounds.top);

    // Integer centres: for box {20, 20, 300, 180} the box centre is (160, 100).
    const int inkCentreX = (ink.left + ink.right) / 2, boxCentreX = (box.left + box.right) / 2;
    const int inkCentreY = (ink.top + ink.bottom) / 2, boxCentreY = (box.top + box.bottom) / 2;
    if (c.format & DT_CENTER) {
      EXPECT_NEAR(inkCentreX, boxCentreX, 4);
    } else if (c.format & DT_RIGHT) {
      EXPECT_NEAR(ink.right, box.right, 4);
    } else {
      EXPECT_NEAR(ink.left, box.left, 4);
    }
    if (c.format & DT_VCENTER) {
      EXPECT_NEAR(inkCentreY, boxCentreY, 8);
    } else if (c.format & DT_BOTTOM) {
      EXPECT_LE(ink.bottom, box.bottom);
      // With DT_BOTTOM the lowest ink sits between the box bottom and one pixel more than the
      // descent above it.
      EXPECT_GE(ink.bottom, box.bottom - font->Rasterizer().Descent() - 1);
    } else {
      // With top alignment the first ink starts at the box top or within half the ascent below it.
      EXPECT_LE(ink.top, box.top + font->Rasterizer().Ascent() / 2);
      EXPECT_GE(ink.top, box.top);
    }
  }
}

TEST_F(FontDraw, WordBreakWrapsInsideTheRectangle) {
  const Rect box{10, 10, 170, 190};
  struct Case {
    std::u16string text;
    const char* png;
  };
  // Chinese has no spaces: it wraps between its characters.
  for (const Case& c : {Case{u"The quick brown fox jumps over", "text-wordbreak"},
                        Case{u"敏捷的棕色狐狸跳过了懒狗。", "text-wordbreak-chinese"}}) {
    SCOPED_TRACE(c.png);
    // GTEST_SKIP leaves the whole test, so a missing Chinese font skips only after the Latin case
    // has run.
    if (const std::string why = Missing(*font, c.text); !why.empty()) GTEST_SKIP() << why;
    int height = 0;
    const Pixels pixels = Draw(c.text, box, DT_WORDBREAK | DT_CENTER, 0xFFFFFFFF, 0xFF000000, &height);
    Save(pixels, c.png);
    const Ink ink = FindInk(pixels);
    ASSERT_TRUE(ink.Any());
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.right, box.right);
    // More than twice the line height means the text wrapped onto at least three lines.
    EXPECT_GT(height, 2 * font->LineHeight());
    // a hinted descender may reach one pixel below the last line's cell
    EXPECT_LE(ink.bottom, box.top + height + 1);
  }
}

TEST_F(FontDraw, CalcRectDrawsNothing) {
  Rect rect{20, 20, 300, 180};
  int height = 0;
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  height = font->DrawText(u"Hello", &rect, DT_CALCRECT | DT_CENTER, 0xFFFFFFFF);
  device->EndScene();
  EXPECT_EQ(device->Present(), D3D_OK);
  EXPECT_FALSE(FindInk(device->ReadBackBuffer()).Any());
  // The returned height equals the font's 32-pixel height, so the rectangle's bottom becomes 20 +
  // 32 = 52, while its left and top stay put even with DT_CENTER.
  EXPECT_EQ(height, 32);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.bottom, 52);
  // The right edge shrinks to the text's width: wider than 60 pixels for "Hello" yet short of the
  // box's 300.
  EXPECT_GT(rect.right, 20 + 60);
  EXPECT_LT(rect.right, 300);
}

TEST_F(FontDraw, TextIsClippedToTheRectangleUnlessNoClip) {
  // The box is 40 by 20 pixels, smaller than "Clipped text" at 32 pixels.
  const Rect small{40, 40, 80, 60};  // narrower and lower than the text
  const Ink clipped = FindInk(Draw(u"Clipped text", small, 0, 0xFFFFFFFF));
  ASSERT_TRUE(clipped.Any());
  EXPECT_GE(clipped.left, small.left);
  EXPECT_LE(clipped.right, small.right);
  EXPECT_GE(clipped.top, small.top);
  EXPECT_LE(clipped.bottom, small.bottom);
  const Pixels free = Draw(u"Clipped text", small, DT_NOCLIP, 0xFFFFFFFF);
  Save(free, "text-noclip");
  // Without clipping the ink must reach more than 40 pixels beyond the box's right edge.
  EXPECT_GT(FindInk(free).right, small.right + 40);
}

TEST_F(FontDraw, ColourAndAlphaBlendOverTheTarget) {
  // half-transparent red over blue: the letters' solid middles are a mix of both
  const Pixels pixels = Draw(u"IIII", Rect{20, 20, 300, 180}, 0, 0x80FF0000, 0xFF0000FF);
  Save(pixels, "text-blend");
  int mixed = 0;
  for (uint32_t y = 0; y < pixels.height; ++y) {
    for (uint32_t x = 0; x < pixels.width; ++x) {
      const uint32_t c = pixels.At(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      // Neither red nor blue carries green, so any green above 8 would mean a wrong colour reached
      // the target.
      EXPECT_LT(g, 8);
      if (r > 110 && r < 145 && b > 110 && b < 145) mixed++;
    }
  }
  EXPECT_GT(mixed, 50);
}

TEST_F(FontDraw, StatesArePutBack) {
  // Non-default states are set first, so the checks after drawing show DrawText restored them
  // rather than left its own.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Draw(u"Hello", Rect{0, 0, 320, 200}, 0, 0xFFFFFFFF);
  uint32_t value = 0;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, 0u);
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, uint32_t(D3DCULL_CW));
  device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, uint32_t(D3DTOP_SELECTARG2));
}

TEST_F(FontDraw, NothingIsDrawnBetweenLostAndReset) {
  font->OnLostDevice();
  // After OnLostDevice drawing leaves no ink, while measuring with DT_CALCRECT still returns the
  // 32-pixel height.
  EXPECT_FALSE(FindInk(Draw(u"Lost", Rect{0, 0, 320, 200}, 0, 0xFFFFFFFF)).Any());
  Rect rect{0, 0, 320, 200};
  EXPECT_EQ(font->DrawText(u"Lost", &rect, DT_CALCRECT, 0xFFFFFFFF), 32);  // measuring still works
  font->OnResetDevice();
  EXPECT_TRUE(FindInk(Draw(u"Back", Rect{0, 0, 320, 200}, 0, 0xFFFFFFFF)).Any());
}

TEST_F(FontDraw, GlyphsSurviveADeviceReset) {
  Draw(u"Reset", Rect{0, 0, 320, 200}, 0, 0xFFFFFFFF);
  font->OnLostDevice();
  // The font is told of the loss before the device is reset with its own present parameters, and
  // only then told of the reset; the redraw proves the glyphs come back.
  device->SimulateDeviceLoss();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  ASSERT_EQ(device->Reset(device->GetPresentParameters()), D3D_OK);
  font->OnResetDevice();
  EXPECT_TRUE(FindInk(Draw(u"Reset", Rect{0, 0, 320, 200}, 0, 0xFFFFFFFF)).Any());
}

TEST_F(FontDraw, ManyDifferentCharactersSpillIntoFurtherAtlasPages) {
  std::string error;
  // Fifty-two letters at this large size are expected to overflow one atlas page.
  auto big = Font::Create(*device, {-120, 400, false, u"Times New Roman"}, &error);
  ASSERT_TRUE(big) << error;
  std::u16string text;
  for (char16_t c = u'A'; c <= u'Z'; ++c) text += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) text += c;
  Rect rect{0, 0, 320, 200};
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  big->DrawText(text, &rect, DT_NOCLIP, 0xFFFFFFFF);
  device->EndScene();
  EXPECT_GT(big->AtlasPageCount(), 1u);
  // Drawing with the fixture's 32-pixel font afterwards shows the other font's extra pages leave
  // it working.
  const Pixels pixels = Draw(u"Wg", Rect{0, 0, 320, 200}, 0, 0xFFFFFFFF);  // the small font still draws
  EXPECT_TRUE(FindInk(pixels).Any());
}

TEST(FontCreate, UnknownFaceFallsBack) {
  PresentParameters params;
  params.backBufferWidth = 64;
  params.backBufferHeight = 64;
  std::string error;
  auto device = Device::CreateHeadless(params, &error);
  if (!device) GTEST_SKIP() << "no headless device: " << error;
  auto font = Font::Create(*device, {24, 400, false, u"Glimmer Imaginary Face"}, &error);
  ASSERT_TRUE(font) << error;
  // A face no system has still resolves to some font file, and measuring returns the requested
  // 24-pixel height.
  EXPECT_FALSE(font->Rasterizer().Match().file.empty());
  Rect rect{0, 0, 64, 64};
  EXPECT_EQ(font->DrawText(u"abc", &rect, DT_CALCRECT, 0xFFFFFFFF), 24);
}

// Columns between the ink's left and right edges that hold no ink.
int EmptyColumns(const Pixels& pixels, const Ink& ink) {
  int empty = 0;
  // Only columns inside the ink box are counted; a column's scan stops at its first pixel whose
  // low byte exceeds 48.
  for (int x = ink.left; x < ink.right; ++x) {
    bool any = false;
    for (int y = ink.top; y < ink.bottom && !any; ++y)
      any = (pixels.At(uint32_t(x), uint32_t(y)) & 0xFF) > 48;
    empty += !any;
  }
  return empty;
}

TEST_F(FontDraw, ArabicLettersDrawJoined) {
  if (const std::string why = Missing(*font, u"بيت"); !why.empty()) GTEST_SKIP() << why;
  const Rect box{20, 20, 300, 180};
  const Pixels joined = Draw(u"بيت", box, DT_CENTER | DT_VCENTER, 0xFFFFFFFF);
  // The same letters kept apart by zero-width non-joiners: their isolated forms.
  const Pixels apart = Draw(u"ب\u200Cي\u200Cت", box, DT_CENTER | DT_VCENTER, 0xFFFFFFFF);
  Save(joined, "text-arabic-joined");
  Save(apart, "text-arabic-apart");
  const Ink a = FindInk(joined), b = FindInk(apart);
  ASSERT_TRUE(a.Any() && b.Any());
  // Joined letters leave no empty column and the word is narrower than its separated letters.
  EXPECT_EQ(EmptyColumns(joined, a), 0) << "one stroke runs through the word";
  EXPECT_GT(EmptyColumns(apart, b), 0);
  EXPECT_LT(a.right - a.left, b.right - b.left);
}

TEST_F(FontDraw, RightToLeftLinesFollowTheAlignment) {
  const std::u16string text = u"سنة 2026 سعيدة";
  if (const std::string why = Missing(*font, text); !why.empty()) GTEST_SKIP() << why;
  const Rect box{20, 20, 300, 180};
  Rect measured = box;
  font->DrawText(text, &measured, DT_CALCRECT, 0xFFFFFFFF);
  const int width = measured.right - measured.left;
  ASSERT_GT(width, 60);
  ASSERT_LT(width, box.right - box.left);
  struct Case {
    uint32_t format;
    int left;  // where the measured line starts
  };
  // 280 is the box's width, 300 - 20; a 200-pixel line would start at 20 + 40 = 60 when centred.
  for (const Case& c : {Case{DT_LEFT, box.left}, Case{DT_CENTER, box.left + (280 - width) / 2},
                        Case{DT_RIGHT, box.right - width}}) {
    SCOPED_TRACE(c.format);
    const Pixels pixels = Draw(text, box, c.format, 0xFFFFFFFF);
    if (c.format == DT_RIGHT) Save(pixels, "text-arabic-right");
    const Ink ink = FindInk(pixels);
    ASSERT_TRUE(ink.Any());
    // The ink fills the measured line, give or take the glyphs' side bearings.
    EXPECT_NEAR(ink.left, c.left, 3);
    EXPECT_NEAR(ink.right, c.left + width, 3);
  }
}

TEST_F(FontDraw, CjkDrawsItsGlyphsNotBoxes) {
  if (const std::string why = Missing(*font, u"漢字"); !why.empty()) GTEST_SKIP() << why;
  const Rect box{20, 20, 300, 180};
  const Pixels cjk = Draw(u"漢字", box, 0, 0xFFFFFFFF);
  // Unassigned code points: no font has them, so they come out as missing-glyph boxes.
  const Pixels boxes = Draw(u"\u0378\u0378", box, 0, 0xFFFFFFFF);
  Save(cjk, "text-cjk");
  const Ink ink = FindInk(cjk);
  ASSERT_TRUE(ink.Any());
  // Two full-width characters, each about as wide as a line is high, together must exceed one line
  // height.
  EXPECT_GT(ink.right - ink.left, font->LineHeight());  // two full-width characters
  int differ = 0;
  for (uint32_t y = 0; y < cjk.height; ++y) {
    for (uint32_t x = 0; x < cjk.width; ++x)
      differ += (cjk.At(x, y) & 0xFF) / 128 != (boxes.At(x, y) & 0xFF) / 128;
  }
  EXPECT_GT(differ, ink.count / 2);
  // Nor is either glyph the missing-glyph shape of the face that draws it.
  const FontRasterizer& raster = font->Rasterizer();
  for (const ShapedGlyph& g : raster.Shape(U"漢字")) {
    // Glyph 0 is a font's missing-glyph shape, so neither character may map to it or render like
    // it.
    EXPECT_NE(g.glyph, 0u);
    EXPECT_NE(raster.RenderGlyph(g.face, g.glyph).coverage, raster.RenderGlyph(g.face, 0).coverage);
  }
}

TEST(FontScripts, LinesInFourScriptsDrawInsideTheirRectangle) {
  const std::u16string text = u"Γειά σου κόσμε\nمرحبا بالعالم 2026\nनमस्ते दुनिया\n你好，世界";
  PresentParameters params;
  params.backBufferWidth = 480;
  params.backBufferHeight = 240;
  std::string error;
  auto device = Device::CreateHeadless(params, &error);
  if (!device) GTEST_SKIP() << "no headless device: " << error;
  auto font = Font::Create(*device, {40, 700, false, u"Arial"}, &error);
  ASSERT_TRUE(font) << error;
  if (const std::string why = Missing(*font, text); !why.empty()) GTEST_SKIP() << why;
  const Rect box{20, 20, 460, 220};
  Rect rect = box;
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
  const int height = font->DrawText(text, &rect, DT_CENTER | DT_VCENTER, 0xFFFFFFFF);
  device->EndScene();
  EXPECT_EQ(device->Present(), D3D_OK);
  const Pixels pixels = device->ReadBackBuffer();
  std::filesystem::create_directories(GK_TEST_OUTPUT);
  image::WritePng(std::string(GK_TEST_OUTPUT) + "/text-scripts.png",
                  {pixels.width, pixels.height, pixels.rgba});
  // Four 40-pixel lines in a 200-pixel box leave 20 pixels above when centred, so the returned
  // height is 20 + 160 = 180.
  EXPECT_EQ(height, (box.bottom - box.top + 4 * 40) / 2);
  // The background's low byte is 0x40 = 64, above the default threshold 48, so ink needs a channel
  // above 96.
  const Ink ink = FindInk(pixels, 96);
  ASSERT_TRUE(ink.Any());
  EXPECT_GE(ink.left, box.left);
  EXPECT_LE(ink.right, box.right);
  // Each line inked, centred across the box.
  const int top = box.top + (box.bottom - box.top - 4 * 40) / 2;
  for (int line = 0; line < 4; ++line) {
    SCOPED_TRACE(line);
    int left = 1 << 30, right = -1;
    // Each 40-pixel line is scanned from 4 pixels below its top to 4 above its bottom, so
    // neighbouring lines' strokes hardly reach in; first line top is 20 + 20 = 40.
    for (int y = top + line * 40 + 4; y < top + line * 40 + 36; ++y) {
      for (int x = 0; x < int(pixels.width); ++x) {
        if ((pixels.At(uint32_t(x), uint32_t(y)) & 0xFF) > 160)
          left = std::min(left, x), right = std::max(right, x + 1);
      }
    }
    ASSERT_LT(left, right);
    // Each line's ink must centre within 6 pixels of the box centre, (20 + 460) / 2 = 240.
    EXPECT_NEAR((left + right) / 2.0, (box.left + box.right) / 2.0, 6.0);
  }
}

}  // namespace
}  // namespace gk
