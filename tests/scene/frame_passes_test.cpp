// Passes that a frame leaves out when they cannot change a pixel: the clear under a picture that covers
// the whole screen, and the fade quad while it is transparent. The frames must be exactly the ones drawn
// with those passes.
#include <gtest/gtest.h>

#include <cstring>

#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

using namespace gfx;

// A picture whose every pixel differs from its neighbours, so that a shifted or missing row shows.
std::vector<uint8_t> Picture(uint32_t w, uint32_t h) {
  return test::MakePng(w, h, [](uint32_t x, uint32_t y) {
    return ((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 | ((x + y) * 11 & 0xFF);
  });
}

std::vector<uint8_t> Show(uint32_t w, uint32_t h, bool camera) {
  std::vector<test::SlideSetup> slides(2);
  for (auto& s : slides) {
    s.picture = Picture(w, h);
    s.fadeIn = 1;
    s.show = 2;
    s.fadeOut = 1;
    s.camera = camera;
  }
  return test::MakeShowBytes(std::move(slides));
}

// The frame at t drawn over a target that held `before` (0xAARRGGBB).
Pixels FrameOver(test::ShowRunner& runner, float t, uint32_t before) {
  runner.Select();
  runner.device->Clear(0, nullptr, D3DCLEAR_TARGET, before, 1.0f, 0);
  return runner.Frame(t);
}

TEST(FramePassesTest, FramesDoNotDependOnWhatTheTargetHeldBefore) {
  // Whatever the layout (stretch, fit with bars, fill; a picture wider or taller than the screen; the
  // camera's pan and zoom), a frame is the same over a red target as over a green one: where the picture
  // does not cover the screen the slide's own clear still happens.
  struct Case {
    uint32_t w, h;
    bool camera;
  };
  const Case cases[] = {{160, 90, false}, {90, 160, false}, {160, 90, true}, {200, 60, true}};
  for (const Case& c : cases) {
    for (int32_t mode : {0, 1, 2}) {
      const std::vector<uint8_t> bytes = Show(c.w, c.h, c.camera);
      // The same show twice from the same random start (the camera's path is random).
      auto frames = [&](uint32_t before) {
        SeedRandom(7);
        test::ShowRunner runner(bytes, 96, 54, mode);
        EXPECT_TRUE(runner.Ok());
        std::vector<Pixels> out;
        if (runner.Ok())
          for (float t : {0.0f, 0.7f, 2.5f, 3.4f, 4.6f}) out.push_back(FrameOver(runner, t, before));
        return out;
      };
      const std::vector<Pixels> red = frames(0xFFFF0000), green = frames(0xFF00FF00);
      ASSERT_EQ(red.size(), green.size());
      for (size_t i = 0; i < red.size(); ++i)
        EXPECT_TRUE(red[i].rgba == green[i].rgba)
            << c.w << "x" << c.h << (c.camera ? " camera" : "") << " mode " << mode << " frame " << i;
      if (c.camera && mode == 1) test::SavePng(red[1], "frame_passes_fit_camera");
      if (c.camera && mode == 2) test::SavePng(red[1], "frame_passes_fill_camera");
    }
  }
}

TEST(FramePassesTest, TheBackgroundAloneCoversWhatItDoesNotClear) {
  // The background without the bars and objects over it, over a red and over a green target: the same
  // pixels, so the clear is left out only where the picture covers every pixel. Both kinds of layout come
  // up: pictures that cover the screen (fill, the camera's zoom) and pictures that leave bars (fit).
  struct Case {
    uint32_t w, h;
    bool camera;
    int32_t mode;
  };
  const Case cases[] = {{160, 90, false, 0}, {160, 90, false, 2}, {90, 160, false, 1}, {200, 60, false, 1},
                        {90, 160, true, 2},  {160, 90, true, 1},  {200, 60, true, 1},  {120, 90, true, 0}};
  int leftBare = 0;
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Show(c.w, c.h, c.camera);
    std::vector<Pixels> frames[2];
    const uint32_t before[2] = {0xFFFF0000, 0xFF00FF00};
    for (int k = 0; k < 2; ++k) {
      SeedRandom(7);
      test::ShowRunner runner(bytes, 96, 54, c.mode);
      ASSERT_TRUE(runner.Ok());
      for (float t : {0.0f, 0.7f, 1.9f}) {
        runner.Select();
        runner.Show().Advance(t);
        runner.device->Clear(0, nullptr, D3DCLEAR_TARGET, before[k], 1.0f, 0);
        ASSERT_TRUE(Succeeded(runner.device->BeginScene()));
        runner.Show().slides[runner.Show().CurrentIndex()]->scene->DrawBackground(0);
        runner.device->EndScene();
        frames[k].push_back(runner.device->ReadBackBuffer());
      }
    }
    for (size_t i = 0; i < frames[0].size(); ++i) {
      EXPECT_TRUE(frames[0][i].rgba == frames[1][i].rgba)
          << c.w << "x" << c.h << (c.camera ? " camera" : "") << " mode " << c.mode << " frame " << i;
      // Where the picture leaves part of the screen, that part shows the slide's own clear.
      for (uint32_t y = 0; y < frames[0][i].height; ++y)
        for (uint32_t x = 0; x < frames[0][i].width; ++x)
          if ((frames[0][i].At(x, y) & 0xFFFFFF) == 0xF00FFF) {
            ++leftBare;
            y = frames[0][i].height;
            break;
          }
    }
  }
  EXPECT_GT(leftBare, 0);  // the cases do include pictures that leave bars
}

// The fade quad as every frame used to draw it: blended, whatever its alpha.
void DrawFadeQuad(Device& device, uint32_t w, uint32_t h, uint32_t color) {
  struct V {
    float x, y, z, rhw;
    uint32_t color;
  };
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const V v[4] = {{0, H, 0, 1, color}, {0, 0, 0, 1, color}, {W, H, 0, 1, color}, {W, 0, 0, 1, color}};
  VertexBufferPtr buffer;
  ASSERT_TRUE(Succeeded(device.CreateVertexBuffer(sizeof v, D3DUSAGE_WRITEONLY,
                                                  D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer)));
  void* data = nullptr;
  ASSERT_TRUE(Succeeded(buffer->Lock(0, 0, &data, 0)));
  std::memcpy(data, v, sizeof v);
  buffer->Unlock();
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device.SetVertexShader(nullptr);
  device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device.SetStreamSource(0, buffer, 0, sizeof(V));
  device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

TEST(FramePassesTest, TransparentFadeQuadLeftOutGivesTheFrameItWouldHaveDrawn) {
  const std::vector<uint8_t> bytes = Show(160, 90, true);
  const float times[] = {0.0f, 0.5f, 1.5f, 2.0f};  // the first slide, not fading
  SeedRandom(7);
  test::ShowRunner skipped(bytes, 96, 54, 2);
  ASSERT_TRUE(skipped.Ok());
  std::vector<Pixels> frames;
  for (float t : times) {
    frames.push_back(skipped.Frame(t));
    ASSERT_EQ(skipped.Show().CurrentFade(), 0.0f) << t;
  }
  SeedRandom(7);  // the same camera path
  test::ShowRunner drawn(bytes, 96, 54, 2);
  ASSERT_TRUE(drawn.Ok());
  for (size_t i = 0; i < std::size(times); ++i) {
    drawn.Select();
    drawn.Show().Advance(times[i]);
    ASSERT_TRUE(Succeeded(drawn.device->BeginScene()));
    drawn.Show().Render(0);
    DrawFadeQuad(*drawn.device, 96, 54, 0x00000000);
    drawn.device->EndScene();
    EXPECT_TRUE(frames[i].rgba == drawn.device->ReadBackBuffer().rgba) << "t " << times[i];
  }
  // Fully faded (the end of the fade-out): black everywhere, as the opaque quad always drew it.
  const Pixels black = skipped.Frame(3.0f);
  ASSERT_EQ(skipped.Show().CurrentFade(), 1.0f);
  for (uint32_t y = 0; y < black.height; y += 7)
    for (uint32_t x = 0; x < black.width; x += 5) EXPECT_EQ(black.At(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

}  // namespace
}  // namespace gk
