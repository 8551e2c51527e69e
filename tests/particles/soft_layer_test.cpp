// Soft sprites drawn through a layer of lower resolution: which sprites may be, and that the layer laid
// over the picture gives the pixels of the sprites blended straight onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "ParticleTestSupport.h"
#include "particles/QX_FogConstructor.h"
#include "particles/QX_SpriteArrayObj.h"
#include "particles/SoftSpriteLayer.h"
#include "particles/SpriteGeometry.h"
#include "platform/gfx/Device.h"
#include "support/SlideRenderRig.h"

namespace gk {
namespace {

// ---- the resolution factor --------------------------------------------------------------------------------

// Picture units onto a target of the same size, one pixel a unit, y downwards.
Matrix PixelProjection(float w, float h) {
  Matrix m;
  m.m[0][0] = 2 / w;
  m.m[1][1] = -2 / h;
  m.m[3][0] = -1;
  m.m[3][1] = 1;
  return m;
}

struct Sprite {
  float width, height;
  uint32_t alpha = 0xFF;
  float uSpan = 1;  // the part of the texture across the sprite (a frame of a strip)
};

struct FactorCase {
  const char* name;
  std::vector<Sprite> sprites;
  uint32_t textureSide, limit, expected;
  bool perspective = false;
};

class SoftLayerFactorTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(SoftLayerFactorTest, IsAsCoarseAsTheSpritesMagnifyTheirTexels) {
  const FactorCase& c = GetParam();
  QX_SpriteArrayT batch;
  batch.ResizeSprites(static_cast<uint32_t>(c.sprites.size()));
  for (uint32_t k = 0; k < c.sprites.size(); ++k) {
    const Sprite& s = c.sprites[k];
    SpriteQuad quad;
    BuildQuad(quad, {200.0f + 50 * k, 150, 0}, s.width, s.height);
    SetQuadUV(quad, 0, s.uSpan, 0, 1);
    for (auto& v : quad) v.color = (s.alpha << 24) | 0xFFFFFFu;
    WriteQuad(k, batch.LockVertices(), quad);
  }
  Matrix wvp = PixelProjection(400, 300);
  if (c.perspective) wvp.m[2][3] = 1;
  EXPECT_EQ(SoftSpriteLayer::FactorFor(batch, static_cast<uint32_t>(c.sprites.size()), c.textureSide,
                                       c.textureSide, wvp, 400, 300, c.limit),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftLayerFactorTest,
    ::testing::Values(FactorCase{"Smaller", {{8, 8}}, 16, 4, 1},
                      FactorCase{"AlmostOneToOne", {{20, 20}}, 16, 4, 2},
                      FactorCase{"OverTwice", {{40, 40}}, 16, 4, 4},
                      FactorCase{"Large", {{100, 100}}, 16, 4, 4},
                      FactorCase{"LimitedByTheKind", {{100, 100}}, 16, 2, 2},
                      FactorCase{"KindWithoutLayers", {{100, 100}}, 16, 1, 1},
                      FactorCase{"SmallestSpriteCounts", {{100, 100}, {8, 8}}, 16, 4, 1},
                      FactorCase{"TransparentSpritesDoNotCount", {{100, 100}, {8, 8, 0}}, 16, 4, 4},
                      FactorCase{"EachAxisCounts", {{100, 8}}, 16, 4, 1},
                      FactorCase{"FrameOfAStrip", {{40, 160, 0xFF, 0.25f}}, 64, 4, 4},
                      FactorCase{"WholeStripAcross", {{40, 160, 0xFF, 1.0f}}, 64, 4, 1},
                      FactorCase{"PerspectiveIsNotLimited", {{100, 100}}, 16, 4, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the layer over the picture ---------------------------------------------------------------------------

constexpr uint32_t kWidth = 250, kHeight = 190;  // not a multiple of the layer's factor
const ResourceKey kPicture{u"C:\\pictures\\gradient.png", 1};
const ResourceKey kSoftSprite{u"C:\\sprites\\soft.png", 2};

// Fog that stays where it starts, drawn through a layer or, with layers off, straight onto the target.
class StillFog : public QX_FogConstructor {
 public:
  explicit StillFog(bool layers) : layers(layers) {
    speedX = speedY = 0;
    count.value = 6;
    sizeScale.value = 96;  // a 16-texel picture: 6 pixels a texel
    texture.key = kSoftSprite;
    alphaSpeed = 0;
  }
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::unique_ptr<QX_ABObj_Constructor>(new StillFog(*this));
  }
  uint32_t SoftLayerLimit() const override { return layers ? 4 : 1; }

 private:
  bool layers;
};

gfx::Pixels FogFrame(bool layers, int32_t blendMode, uint32_t colour) {
  test::SlideRenderRig rig(kWidth, kHeight);
  if (!rig.Ok()) return {};
  rig.FileImage(kPicture, test::Png(kWidth, kHeight, [](uint32_t x, uint32_t y) {
                  return 0xFF000000u | ((x * 255 / kWidth) << 16) | ((y * 255 / kHeight) << 8) | 0x40u;
                }));
  rig.FileImage(kSoftSprite, test::Png(16, 16, [](uint32_t x, uint32_t y) {
                  const float dx = x - 7.5f, dy = y - 7.5f;
                  const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 64.0f);  // soft to its rim
                  return (static_cast<uint32_t>(a * a * 255) << 24) | 0xFFFFFFu;
                }));
  rig.Open(kPicture);
  StillFog fog(layers);
  fog.blendMode.value = blendMode;
  fog.colour.value = colour;
  fog.relLeft = 0.2f, fog.relRight = 0.6f, fog.relTop = 0.2f, fog.relBottom = 0.7f;
  test::Seeded(7);
  rig.Add(fog);
  return rig.Frame(0.5f);
}

TEST(SoftSpriteLayer, LaidOverThePictureGivesThePixelsOfTheSpritesBlendedStraightOn) {
  struct Case {
    int32_t blendMode;
    uint32_t colour;
  };
  for (const Case& c : {Case{0, 0x00FFFFFF}, Case{0, 0x002080FF}, Case{1, 0x00FFC080}}) {
    const gfx::Pixels direct = FogFrame(false, c.blendMode, c.colour);
    if (direct.rgba.empty()) GTEST_SKIP() << "no headless device";
    const gfx::Pixels layered = FogFrame(true, c.blendMode, c.colour);
    const std::string tag = "soft_layer_" + std::to_string(c.blendMode) + "_" + std::to_string(c.colour);
    test::SaveFrame(direct, tag + "_direct");
    test::SaveFrame(layered, tag + "_layered");
    ASSERT_EQ(layered.rgba.size(), direct.rgba.size());
    int largest = 0, changedByFog = 0, untouchedDiffers = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t a = direct.At(x, y), b = layered.At(x, y);
        for (int shift : {0, 8, 16})
          largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                               static_cast<int>((b >> shift) & 0xFF)));
        // Far outside the fog's bounds (sprites reach 48 pixels past their centres, and may turn) the
        // picture is left exactly as it was.
        if (x >= 0.6f * kWidth + 72 || y >= 0.7f * kHeight + 72) untouchedDiffers += a != b ? 1 : 0;
        changedByFog += (a & 0xFF) != 0x40 ? 1 : 0;
      }
    // Eight-bit premultiplied texels, filtered twice (the picture into the layer, the layer onto the
    // target): a few levels of rounding, nothing more.
    EXPECT_LE(largest, 6) << "blend mode " << c.blendMode << ": the layer is within rounding of the sprites";
    EXPECT_EQ(untouchedDiffers, 0) << "blend mode " << c.blendMode;
    EXPECT_GT(changedByFog, 1000) << "the fog shows";
  }
}

}  // namespace
}  // namespace gk
