// Scene capture: an object that needs the drawn scene as a texture sees the picture and every object
// drawn before it, and what it draws is what the screen shows.
#include <gtest/gtest.h>

#include <cstring>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/QX_ABObj.h"
#include "platform/gfx/Device.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

struct ScreenVertex {  // pre-transformed, coloured, textured
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kScreenFvf = gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE | gfx::D3DFVF_TEX1;

// Draws a rectangle of back-buffer pixels, coloured, or textured when `texture` is set.
void DrawRect(float x0, float y0, float x1, float y1, uint32_t argb, const gfx::TexturePtr& texture) {
  gfx::Device& device = *CurrentDevice();
  gfx::VertexBufferPtr vb;
  ASSERT_TRUE(gfx::Succeeded(device.CreateVertexBuffer(4 * sizeof(ScreenVertex), gfx::D3DUSAGE_WRITEONLY,
                                                       kScreenFvf, gfx::D3DPOOL_MANAGED, &vb)));
  const ScreenVertex v[4] = {{x0, y1, 0, 1, argb, 0, 1},
                             {x0, y0, 0, 1, argb, 0, 0},
                             {x1, y1, 0, 1, argb, 1, 1},
                             {x1, y0, 0, 1, argb, 1, 0}};
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), gfx::D3D_OK);
  std::memcpy(data, v, sizeof v);
  vb->Unlock();
  device.SetTexture(0, texture);
  device.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, texture ? gfx::D3DTA_TEXTURE : gfx::D3DTA_DIFFUSE);
  device.SetVertexShader(nullptr);
  device.SetFVF(kScreenFvf);
  device.SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  device.DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, 0, 2);
  device.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
}

// A test object: a coloured square, optionally reading the scene first ("effect" objects).
class ProbeConstructor : public QX_ABObj_Constructor {
 public:
  const char16_t* ClassName() const override { return u"TestProbeConstructor"; }
  void TransferBody(FieldIO& io, uint32_t version) override {
    TransferRecord(io, "base", u"QX_ABObj_Constructor", baseVersion,
                   [&](uint32_t v) { QX_ABObj_Constructor::TransferBody(io, v); });
    io.Dword("Colour", colour);
    io.Int("X", x);
    io.Bool("ReadsScene", readsScene);
  }
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<ProbeConstructor>(*this);
  }

  uint32_t baseVersion = 2;
  uint32_t colour = 0xFFFFFFFF;
  int32_t x = 0;
  bool readsScene = false;
};

// What each scene-reading probe saw, by colour.
std::map<uint32_t, gfx::Pixels>& Seen() {
  static std::map<uint32_t, gfx::Pixels> seen;
  return seen;
}

class Probe : public QX_ABObj {
 public:
  using QX_ABObj::QX_ABObj;
  const ProbeConstructor& Settings() const { return static_cast<const ProbeConstructor&>(Owner()); }
  bool NeedsSceneTexture() const override { return Settings().readsScene; }
  void SyncBounds() override {}
  void Advance(float) override {}
  void Render(QX_2D_Light& scene) override {
    const float x = static_cast<float>(Settings().x);
    if (Settings().readsScene) {
      gfx::TexturePtr texture = scene.SceneTextureRef();
      ASSERT_TRUE(texture);
      gfx::SurfacePtr level;
      texture->GetSurfaceLevel(0, &level);
      Seen()[Settings().colour] = CurrentDevice()->ReadPixels(level);
      // Like a screen effect: the scene texture over the whole target, then its own mark.
      DrawRect(0, 0, 80, 40, 0xFFFFFFFF, texture);
    }
    DrawRect(x, 10, x + 10, 20, Settings().colour, nullptr);
  }
};

std::unique_ptr<QX_ABObj> ProbeConstructor::CreateRenderObject() {
  return std::make_unique<Probe>(Clone());
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, ProbeConstructor, "TestProbeConstructor");

std::unique_ptr<QX_ABObj_Constructor> MakeProbe(uint32_t colour, int32_t x, bool readsScene) {
  auto p = std::make_unique<ProbeConstructor>();
  p->colour = colour;
  p->x = x;
  p->readsScene = readsScene;
  return p;
}

constexpr uint32_t kPicture = 0x808080, kRedMark = 0xFFFF0000, kBlueMark = 0xFF0000FF,
                   kYellowMark = 0xFFFFFF00, kCyanMark = 0xFF00FFFF;

std::vector<uint8_t> Show(std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects) {
  std::vector<test::SlideSetup> slides(1);
  slides[0].picture = test::MakePng(80, 40, [](uint32_t, uint32_t) { return kPicture; });
  slides[0].objects = std::move(objects);
  return test::MakeShowBytes(std::move(slides));
}

TEST(SceneCaptureTest, EffectSeesPictureAndTheObjectsBelowIt) {
  Seen().clear();
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
  objects.push_back(MakeProbe(kBlueMark, 50, false));   // first in the list: drawn last, over the effect
  objects.push_back(MakeProbe(kYellowMark, 30, true));  // the effect
  objects.push_back(MakeProbe(kRedMark, 10, false));    // last in the list: drawn first, into the capture
  test::ShowRunner runner(Show(std::move(objects)), 80, 40, kPictureStretch);
  ASSERT_TRUE(runner.Ok());
  gfx::Pixels screen = runner.Frame(0);
  test::SavePng(screen, "capture_one_effect");

  ASSERT_EQ(Seen().count(kYellowMark), 1u);
  const gfx::Pixels& seen = Seen()[kYellowMark];
  ASSERT_EQ(seen.width, 80u);
  test::SavePng(seen, "capture_one_effect_seen");
  EXPECT_TRUE(test::Near(seen.At(2, 30), kPicture, 2)) << std::hex << seen.At(2, 30);
  EXPECT_TRUE(test::Near(seen.At(15, 15), 0xFF0000, 2)) << std::hex << seen.At(15, 15);
  EXPECT_TRUE(test::Near(seen.At(55, 15), kPicture, 2));  // the blue mark comes later

  // On the screen: the effect's copy of the scene, its own mark and the mark drawn after it.
  EXPECT_TRUE(test::Near(screen.At(2, 30), kPicture, 2));
  EXPECT_TRUE(test::Near(screen.At(15, 15), 0xFF0000, 2));
  EXPECT_TRUE(test::Near(screen.At(35, 15), 0xFFFF00, 2));
  EXPECT_TRUE(test::Near(screen.At(55, 15), 0x0000FF, 2));
}

TEST(SceneCaptureTest, TwoEffectsChainThroughBothCaptureTextures) {
  Seen().clear();
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
  objects.push_back(MakeProbe(kCyanMark, 50, true));    // the earlier effect: reads the later one's output
  objects.push_back(MakeProbe(kYellowMark, 30, true));  // the later effect: reads picture and red mark
  objects.push_back(MakeProbe(kRedMark, 10, false));
  test::ShowRunner runner(Show(std::move(objects)), 80, 40, kPictureStretch);
  ASSERT_TRUE(runner.Ok());
  gfx::Pixels screen = runner.Frame(0);
  const gfx::Pixels& later = Seen()[kYellowMark];
  const gfx::Pixels& earlier = Seen()[kCyanMark];
  ASSERT_EQ(later.width, 80u);
  ASSERT_EQ(earlier.width, 80u);
  EXPECT_TRUE(test::Near(later.At(15, 15), 0xFF0000, 2));
  EXPECT_TRUE(test::Near(later.At(35, 15), kPicture, 2));
  EXPECT_TRUE(test::Near(earlier.At(15, 15), 0xFF0000, 2));
  EXPECT_TRUE(test::Near(earlier.At(35, 15), 0xFFFF00, 2)) << std::hex << earlier.At(35, 15);
  EXPECT_TRUE(test::Near(earlier.At(55, 15), kPicture, 2));
  for (auto [x, rgb] : {std::pair{15u, 0xFF0000u}, {35u, 0xFFFF00u}, {55u, 0x00FFFFu}, {75u, kPicture}})
    EXPECT_TRUE(test::Near(screen.At(x, 15), rgb, 2)) << x << ": " << std::hex << screen.At(x, 15);
}

}  // namespace
}  // namespace gk
