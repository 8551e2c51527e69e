// Texts, bolts, explosions and flowers drawn on the headless device over a black picture, looked at
// pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "effects/shaders/explosion/ExplosionEffect.h"
#include "effects/shaders/glow/GlowEffect.h"
#include "effects/shaders/text/TextEffect.h"
#include "params/PictureSize.h"
#include "params/QX_ABObj.h"
#include "particles/KindEffects.h"
#include "particles/QX_DischargeFXConstructor.h"
#include "particles/QX_ExplosionConstructor.h"
#include "particles/QX_StatObjConstructor.h"
#include "particles/QX_StaticTextConstructor.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"
#include "support/SlideRenderRig.h"

namespace gk {
namespace {

// Every frame is 200 × 150 over a black picture, so any pixel above a Lit level was drawn by the
// object under test.
constexpr uint32_t kWidth = 200, kHeight = 150;
const ResourceKey kPicture{u"C:\\pictures\\black.png", 1};
const ResourceKey kWhite{u"C:\\sprites\\white.png", 2};

using test::Png;

// The lit pixels of a frame (any channel above `level`) and their bounding box.
struct Lit {
  // Scans the half-open rectangle [x0, x1) × [y0, y1) and counts pixels whose brightest of R, G
  // and B exceeds level; alpha is ignored. Rows are indexed by px.width, so a sub-rectangle of the
  // frame can be scanned, as the bolt test does column by column.
  Lit(const gfx::Pixels& px, int level = 60, int x0 = 0, int y0 = 0, int x1 = kWidth, int y1 = kHeight) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &px.rgba[(size_t(y) * px.width + x) * 4];
        if (std::max({p[0], p[1], p[2]}) > level) {
          ++count;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
  }
  int count = 0;
  // Sentinels for an empty result: with no lit pixel, left and top stay at 1 << 30 and right and
  // bottom at -1.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

void Save(const gfx::Pixels& pixels, const std::string& name) {
  test::SaveFrame(pixels, name);
}

class Rig : public test::SlideRenderRig {
 public:
  // On a device that isn't available, the constructor returns before loading anything, and
  // REQUIRE_RIG then skips the test. Otherwise it loads the black picture and an 8 × 8 white
  // sprite and registers the glow, text and explosion effects before the picture is opened.
  Rig() : SlideRenderRig(kWidth, kHeight) {
    if (!Ok()) return;
    FileImage(kPicture, Png(kWidth, kHeight, 0xFF000000u));
    FileImage(kWhite, Png(8, 8, 0xFFFFFFFFu));
    gfx::EffectLibrary::Register(kGlowEffectKey, effects::glow::GlowEffectDescription());
    gfx::EffectLibrary::Register(kTextEffectKey, effects::text::TextEffectDescription());
    gfx::EffectLibrary::Register(kExplosionEffectKey, effects::explosion::ExplosionEffectDescription());
    Open(kPicture);
  }
};

// A macro rather than a function, because GTEST_SKIP must return from the test body itself.
#define REQUIRE_RIG(rig) \
  if (!(rig).Ok()) GTEST_SKIP() << "no headless device: " << (rig).error

// White text in a 160 × 100 box centred on the picture.
void WhiteText(QX_StaticTextConstructor& text, const qx_string& s, int height = 24) {
  // The box spans x 20..180 and y 25..125, the bounds that the alignment test checks every case
  // against.
  text.centre.value = {100, 75, 0};
  text.spriteWidth.value = 160;
  text.spriteHeight.value = 100;
  text.colour.value = 0x00FFFFFF;
  text.text.value = s;
  text.font.value.height = height;
}

TEST(TextRender, TextLandsInsideItsBoxWhereItsAlignmentsSay) {
  struct Case {
    int h, v;
    const char* name;
  } cases[] = {{0, 0, "left_top"}, {1, 1, "centre_middle"}, {2, 2, "right_bottom"}, {1, 0, "centre_top"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    REQUIRE_RIG(rig);
    QX_StaticTextConstructor text;
    WhiteText(text, u"HIH");
    text.hAlign.value = c.h;
    text.vAlign.value = c.v;
    rig.Add(text);
    const gfx::Pixels frame = rig.Frame(0.5f);
    Save(frame, std::string("text_") + c.name);
    const Lit lit(frame);
    ASSERT_GT(lit.count, 50) << "the text shows";
    EXPECT_GE(lit.left, 20);
    EXPECT_LE(lit.right, 180);
    EXPECT_GE(lit.top, 25);
    EXPECT_LE(lit.bottom, 125);
    const int middleX = (lit.left + lit.right) / 2, middleY = (lit.top + lit.bottom) / 2;
    // Each alignment must put the ink near its edge of the box: left within 6 pixels of x 20,
    // right within 6 of 180, top within 8 of y 25, bottom within 11 of 125.
    if (c.h == 0) {
      EXPECT_LT(lit.left, 26);
    }
    if (c.h == 1) {
      EXPECT_NEAR(middleX, 100, 3);
    }
    if (c.h == 2) {
      EXPECT_GT(lit.right, 174);
    }
    if (c.v == 0) {
      EXPECT_LT(lit.top, 33);
    }
    if (c.v == 1) {
      EXPECT_NEAR(middleY, 75, 4);
    }
    if (c.v == 2) {
      EXPECT_GT(lit.bottom, 114);
    }
  }
}

TEST(TextRender, TextIsRasterisedOnceAndTintedByItsColour) {
  Rig rig;
  REQUIRE_RIG(rig);
  QX_StaticTextConstructor text;
  WhiteText(text, u"Grüße Привет Γειά", 20);
  text.colour.value = 0x000000FF;  // red
  auto& object = dynamic_cast<QX_FXObj&>(rig.Add(text));
  gfx::Pixels frame;
  // Three frames are drawn, yet RasterCount must stay 1, so the raster is reused while the text is
  // unchanged.
  for (float t : {0.1f, 0.2f, 0.3f}) frame = rig.Frame(t);
  Save(frame, "text_scripts");
  auto& owner = dynamic_cast<QX_StaticTextConstructor&>(object.System());
  EXPECT_EQ(owner.RasterCount(), 1u);
  const Lit lit(frame);
  ASSERT_GT(lit.count, 100);
  // Samples the row 4 pixels below the top of the ink. Colour 0x000000FF puts its byte in the
  // first channel, so green plus blue must stay near zero wherever a pixel is lit.
  const uint8_t* p = &frame.rgba[(size_t(lit.top + 4) * kWidth + lit.left) * 4];
  for (int x = lit.left; x <= lit.right; ++x, p += 4)
    if (std::max({p[0], p[1], p[2]}) > 60) {
      EXPECT_LT(int(p[1]) + p[2], 40) << "red text only";
    }
  owner.text.value = u"Changed";
  rig.Frame(0.4f);
  EXPECT_EQ(owner.RasterCount(), 2u) << "a new text is drawn again";
}

TEST(TextRender, TextIsDrawnAgainAfterADeviceReset) {
  Rig rig;
  REQUIRE_RIG(rig);
  QX_StaticTextConstructor text;
  WhiteText(text, u"Reset", 28);
  auto& object = dynamic_cast<QX_FXObj&>(rig.Add(text));
  const gfx::Pixels before = rig.Frame(0.5f);
  ASSERT_GT(Lit(before).count, 100);

  ASSERT_EQ(rig.LoseAndResetDevice(), "") << "the text let go of its target";

  const gfx::Pixels after = rig.Frame(0.5f);
  Save(after, "text_after_reset");
  EXPECT_EQ(dynamic_cast<QX_StaticTextConstructor&>(object.System()).RasterCount(), 2u)
      << "drawn into the new target";
  // After the reset and re-raster, the frame must match the one drawn before it byte for byte.
  EXPECT_EQ(after.rgba, before.rgba);
}

TEST(TextRender, OddTextsDrawSensiblyOrNothing) {
  struct Case {
    const char* name;
    std::u16string text;
    int height;
    uint32_t w, h;
    int shows;  // 1 lit pixels, 0 none, -1 either (a glyph far larger than its box)
  } cases[] = {{"empty", u"", 24, 160, 100, 0},
               {"long", std::u16string(10000, u'W'), 24, 160, 100, 1},
               {"height 0", u"Text", 0, 160, 100, 1},
               {"huge", u"Text", 100000, 160, 100, -1},
               {"no box", u"Text", 24, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    REQUIRE_RIG(rig);
    // Each odd text runs through both kinds, but only the static kind's pixels are checked; the
    // scrolling pass must merely draw without failing.
    for (int scrolling = 0; scrolling < 2; ++scrolling) {
      std::unique_ptr<QX_StaticTextConstructor> text = scrolling
                                                           ? std::make_unique<QX_ScrollingTextConstructor>()
                                                           : std::make_unique<QX_StaticTextConstructor>();
      WhiteText(*text, c.text, c.height);
      text->spriteWidth.value = c.w;
      text->spriteHeight.value = c.h;
      // Clearing the rig's objects leaves only the current text on the slide.
      rig.objects.clear();
      rig.Add(*text);
      const gfx::Pixels frame = rig.Frame(0.5f);
      if (!scrolling && c.shows >= 0) {
        EXPECT_EQ(Lit(frame).count > 0, c.shows == 1);
      }
    }
  }
}

TEST(TextRender, ScrollingTextMovesAtItsSpeedAndComesBack) {
  Rig rig;
  REQUIRE_RIG(rig);
  QX_ScrollingTextConstructor text;
  WhiteText(text, u"HH", 20);
  text.hAlign.value = 1;
  text.scrollSpeed.value = 10;
  text.scrollDirection.value = 0;  // up
  text.speedPercent.value = 50;    // one unit of animation time per second
  rig.Add(text);
  // Frames of 0.1 s; the text moves up by 3 × 100 / 10 = 30 pixels per second.
  float t = 0;
  // Steps t in 0.1 s frames up to until and returns the last frame. The small tolerance keeps
  // float drift from adding an extra frame.
  auto run = [&](float until) {
    gfx::Pixels frame;
    while (t < until - 1e-4f) frame = rig.Frame(t += 0.1f);
    return frame;
  };
  std::vector<int> tops;
  for (float until : {1.0f, 1.5f, 2.0f}) {
    const gfx::Pixels frame = run(until);
    if (until == 2.0f) Save(frame, "text_scrolling");
    tops.push_back(Lit(frame).top);
  }
  ASSERT_LT(tops[0], kHeight) << "the text is in the box";
  EXPECT_NEAR(tops[0] - tops[1], 15, 1.5);
  EXPECT_NEAR(tops[1] - tops[2], 15, 1.5);
  // After a whole pass (10 s) the text is back where it was, coming in from below again.
  EXPECT_NEAR(Lit(run(11.0f)).top, tops[0], 2);

  // Sideways: direction 2 moves the text left.
  Rig side;
  REQUIRE_RIG(side);
  text.scrollDirection.value = 2;
  side.Add(text);
  int a = 0;
  for (int i = 1; i <= 12; ++i) {
    const int left = Lit(side.Frame(0.1f * i)).left;
    if (i == 10) a = left;
    if (i == 12) {
      // The integer part 3 * 160 / 10 = 48 pixels per second; between frames 10 and 12 (0.2 s)
      // that is 9.6 pixels left.
      EXPECT_NEAR(a - left, 3 * 160 / 10 * 0.2, 1.5);
    }
  }
}

TEST(BoltRender, BoltConnectsItsEndsAndMorphs) {
  Rig rig;
  REQUIRE_RIG(rig);
  QX_DischargeFXConstructor bolt;
  bolt.startPoint.value = {20, 30, 0};
  bolt.endPoint.value = {180, 120, 0};
  bolt.count.value = 6;
  bolt.sizeScale.value = 16;
  rig.Add(bolt);
  const gfx::Pixels first = rig.Frame(0.5f);
  const gfx::Pixels second = rig.Frame(0.55f);
  Save(second, "bolt");
  const Lit lit(second, 90);
  ASSERT_GT(lit.count, 100);
  EXPECT_NEAR(lit.left, 20, 8);
  EXPECT_NEAR(lit.right, 180, 8);
  EXPECT_NEAR(lit.top, 30, 12);
  EXPECT_NEAR(lit.bottom, 120, 12);
  // Along the straight line there is light all the way (the bolt strays only a little from it).
  int litColumns = 0;
  for (int x = 30; x < 170; x += 10) {
    // A point on the straight line from (20, 30) to (180, 120); at x = 100 it is 30 + 80 × 0.5625
    // = 75. Each column is searched 20 rows above and below, clamped to the frame.
    const int y = static_cast<int>(30 + (x - 20) * 90.0f / 160.0f);
    litColumns += Lit(second, 60, x, std::max(0, y - 20), x + 1, std::min<int>(kHeight, y + 20)).count > 0;
  }
  // x runs 30, 40, … 160, i.e. 14 columns, so every one of them must hold light.
  EXPECT_EQ(litColumns, 14);
  EXPECT_NE(first.rgba, second.rgba) << "the bolt moves";
}

TEST(ExplosionRender, ExplosionExpandsFromItsCentre) {
  Rig rig;
  REQUIRE_RIG(rig);
  QX_ExplosionConstructor explosion;
  explosion.centre.value = {100, 75, 0};
  explosion.sizeScale.value = 120;
  explosion.colour.value = 0x0040C0FF;
  explosion.secondColour.value = 0x000020A0;
  QX_TimeLineControl& timeline = explosion.Timeline();
  timeline.mode.value = 2;
  timeline.intervals = {{0.0f, 10.0f, 2.0f, 8.0f}};
  rig.Add(explosion);
  std::vector<Lit> sizes;
  for (float t : {0.8f, 1.4f, 3.0f}) {
    const gfx::Pixels frame = rig.Frame(t);
    Save(frame, "explosion_" + std::to_string(int(t * 10)));
    // A low level of 25 counts the faint outer parts of the explosion too, so the growth in count
    // shows.
    sizes.emplace_back(frame, 25);
  }
  for (const Lit& l : sizes) {
    ASSERT_GT(l.count, 20);
    EXPECT_NEAR((l.left + l.right) / 2.0, 100, 6);
    EXPECT_NEAR((l.top + l.bottom) / 2.0, 75, 6);
    // The lit width may not exceed the sizeScale of 120.
    EXPECT_LE(l.right - l.left, 120);
  }
  EXPECT_LT(sizes[0].count, sizes[1].count);
  EXPECT_LT(sizes[1].count, sizes[2].count);
}

TEST(FlowerRender, FlowerShowsFullyWhileItsTimelineFadesIn) {
  Rig rig;
  REQUIRE_RIG(rig);
  QX_FlowerConstructor flower;
  flower.objectRect.centreX.value = 100;
  flower.objectRect.centreY.value = 75;
  flower.sizeScale.value = 60;
  flower.texture.key = kWhite;
  QX_TimeLineControl& timeline = flower.Timeline();
  timeline.mode.value = 2;
  timeline.intervals = {{0.0f, 10.0f, 4.0f, 8.0f}};
  rig.Add(flower);
  const gfx::Pixels frame = rig.Frame(0.5f);  // an eighth of the way into the fade-in
  Save(frame, "flower");
  // Pixel (100, 75), the flower's centre; its first channel must be almost full white at 0.5 s
  // despite the fade-in.
  const uint8_t* centre = &frame.rgba[(size_t(75) * kWidth + 100) * 4];
  EXPECT_GT(centre[0], 240) << "TimeMode 2: not faded";
  const Lit lit(frame, 200);
  // With sizeScale 60, the lowest bright row is expected half that size below the centre, at 105.
  EXPECT_NEAR(lit.bottom, 75 + 30, 2) << "standing on its bottom edge";
}

}  // namespace
}  // namespace gk
