// Devices on windows: an SDL window of ours, and a window that another program made (found by its X11 id,
// as screen-saver hosts hand it over). Needs an X server: without $DISPLAY the tests start their own Xvfb,
// and skip only when there is none to start.
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gfx/RenderFixture.h"
#include "platform/window/PrivateXServer.h"
// Xlib after GoogleTest: its macros (None, Bool) would break GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gk::gfx::testing {
namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// A red band over the top quarter of a blue target.
void DrawBandAndPresent(Device& device, uint32_t width, uint32_t height) {
  device.SetRenderState(D3DRS_ZENABLE, 0);
  device.Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DrawRhwQuad(device, RhwQuad(0, 0, float(width), float(height / 4), kRed));
  ASSERT_EQ(device.Present(), D3D_OK);
}

// One frame of a sequence that crosses between the window's framebuffer and the texture back buffer:
// a scissored clear, a linearly filtered picture scaled by a non-integer factor, a triangle whose corner
// sits near the top-left, a clockwise and a counter-clockwise triangle under the default culling, and -
// on the frames that ask for it - two quads that overlap in depth, drawn after the flat content.
void DrawMixedFrame(Device& device, const TexturePtr& picture, uint32_t width, uint32_t height, bool depth) {
  device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101020, 1.0f, 0);
  const Rect band{3, 2, 21, 9};
  device.Clear(1, &band, D3DCLEAR_TARGET, 0xFF00C000, 1.0f, 0);
  device.SetRenderState(D3DRS_ZENABLE, 0);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device.SetTexture(0, picture);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  DrawRhwQuad(device, RhwQuad(26.3f, 4.7f, float(width) - 5.2f, float(height) / 2 + 3.1f, 0xFFFFFFFF));
  device.SetTexture(0, nullptr);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Matrix identity;
  device.SetTransform(D3DTS_WORLD, identity);
  device.SetTransform(D3DTS_VIEW, identity);
  device.SetTransform(D3DTS_PROJECTION, identity);
  device.SetRenderState(D3DRS_LIGHTING, 0);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // Clip space, y up. Clockwise on the screen (kept), then counter-clockwise (culled), then a sliver whose
  // corner is near the top-left pixel.
  const std::vector<PctVertex> triangles = {
      {-0.9f, -0.1f, 0.5f, 0xFFFF0000, 0, 0},  {-0.3f, -0.2f, 0.5f, 0xFFFF0000, 0, 0},
      {-0.7f, -0.85f, 0.5f, 0xFFFF0000, 0, 0}, {0.1f, -0.1f, 0.5f, 0xFF0000FF, 0, 0},
      {0.5f, -0.9f, 0.5f, 0xFF0000FF, 0, 0},   {0.8f, -0.2f, 0.5f, 0xFF0000FF, 0, 0},
      {-1.0f, 1.0f, 0.5f, 0xFFFFFF00, 0, 0},   {-0.55f, 0.93f, 0.5f, 0xFFFFFF00, 0, 0},
      {-0.93f, 0.37f, 0.5f, 0xFFFFFF00, 0, 0}};
  auto buffer = MakeVertices(device, kPct, triangles);
  device.SetFVF(kPct);
  device.SetStreamSource(0, buffer, 0, sizeof(PctVertex));
  ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3D_OK);
  // A quad over the whole target kept to a scissor rectangle in the lower right.
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device.SetScissorRect(Rect{60, 40, 70, 46});
  device.SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  DrawRhwQuad(device, RhwQuad(0, 0, float(width), float(height), 0xFFFF00FF));
  device.SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device.SetFVF(kPct);
  if (depth) {
    device.SetRenderState(D3DRS_ZENABLE, 1);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const std::vector<PctVertex> quads = {
        {-0.2f, 0.1f, 0.3f, 0xFF00FFFF, 0, 0}, {-0.2f, 0.7f, 0.3f, 0xFF00FFFF, 0, 0},
        {0.4f, 0.1f, 0.3f, 0xFF00FFFF, 0, 0},  {0.4f, 0.7f, 0.3f, 0xFF00FFFF, 0, 0},
        {0.0f, 0.0f, 0.6f, 0xFFFF00FF, 0, 0},  {0.0f, 0.8f, 0.6f, 0xFFFF00FF, 0, 0},
        {0.7f, 0.0f, 0.6f, 0xFFFF00FF, 0, 0},  {0.7f, 0.8f, 0.6f, 0xFFFF00FF, 0, 0}};
    auto depthQuads = MakeVertices(device, kPct, quads);
    device.SetStreamSource(0, depthQuads, 0, sizeof(PctVertex));
    ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  }
}

class WindowDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<gk::testing::PrivateXServer>(); }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override {
    if (!server || !server->Ready()) GTEST_SKIP() << "no X server, and no Xvfb to start one";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  }
  void TearDown() override {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  static std::unique_ptr<gk::testing::PrivateXServer> server;
};

std::unique_ptr<gk::testing::PrivateXServer> WindowDeviceTest::server;

TEST_F(WindowDeviceTest, DrawsIntoAnSdlWindowWithTheDrawableSizeAsBackBuffer) {
  SDL_Window* window = SDL_CreateWindow("gk", 0, 0, 96, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(window) << SDL_GetError();
  {
    std::string error;
    auto device = Device::CreateForWindow(window, PresentParameters{}, &error);
    ASSERT_TRUE(device) << error;
    SurfacePtr back;
    device->GetBackBuffer(0, 0, &back);
    SurfaceDesc desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.width, 96u);
    EXPECT_EQ(desc.height, 64u);
    DrawBandAndPresent(*device, 96, 64);
    const Pixels pixels = device->ReadBackBuffer();
    EXPECT_EQ(pixels.At(10, 2), kRed);
    EXPECT_EQ(pixels.At(10, 60), kBlue);
  }
  SDL_DestroyWindow(window);
}

// A window device draws its frames into the window's own framebuffer while they need no depth buffer, and
// into its texture back buffer from the first depth draw on; either way every pixel is the one the
// headless device draws.
TEST_F(WindowDeviceTest, FramesInTheWindowHaveTheHeadlessPixels) {
  constexpr uint32_t kWidth = 72, kHeight = 48;
  const std::vector<uint32_t> texels = {0xFFFF8000, 0xFF2040FF, 0xFF40FF40,
                                        0xFFFFFFFF, 0xFF000000, 0xFF808080};
  // Flat, then depth from the middle of the frame on, then a frame that starts with depth, then flat again.
  const bool depthFrames[] = {false, true, true, false, false};
  // The headless frames first: one thread does not mix the headless and the window GL contexts.
  std::vector<Pixels> expected;
  {
    auto headless = MakeHeadless(kWidth, kHeight);
    ASSERT_TRUE(headless);
    const TexturePtr picture = MakeTexture(*headless, 3, 2, texels);
    for (bool depth : depthFrames) {
      DrawMixedFrame(*headless, picture, kWidth, kHeight, depth);
      ASSERT_EQ(headless->Present(), D3D_OK);
      expected.push_back(headless->ReadBackBuffer());
    }
  }
  SDL_Window* window = SDL_CreateWindow("gk", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(window) << SDL_GetError();
  {
    std::string error;
    auto device = Device::CreateForWindow(window, PresentParameters{}, &error);
    ASSERT_TRUE(device) << error;
    const TexturePtr picture = MakeTexture(*device, 3, 2, texels);
    for (size_t frame = 0; frame < std::size(depthFrames); ++frame) {
      SCOPED_TRACE(::testing::Message() << "frame " << frame);
      DrawMixedFrame(*device, picture, kWidth, kHeight, depthFrames[frame]);
      const Pixels drawn = device->ReadBackBuffer();
      ASSERT_EQ(device->Present(), D3D_OK);
      ASSERT_EQ(drawn.width, kWidth);
      ASSERT_EQ(drawn.height, kHeight);
      if (frame == 1) SavePng(drawn, "window_frame_with_depth");
      if (frame == 4) SavePng(drawn, "window_frame_flat");
      size_t differing = 0;
      for (size_t i = 0; i < drawn.rgba.size(); i += 4) {
        if (std::memcmp(&drawn.rgba[i], &expected[frame].rgba[i], 4) != 0) ++differing;
      }
      EXPECT_EQ(differing, 0u);
      // Upright: the sliver's corner at the top-left, the scissored band beside it, the kept clockwise
      // triangle in the lower left and the culled one's place in the lower right left clear.
      EXPECT_EQ(drawn.At(0, 0), 0xFFFFFF00u);
      EXPECT_EQ(drawn.At(18, 6), 0xFF00C000u);
      EXPECT_EQ(drawn.At(13, 35), 0xFFFF0000u);
      EXPECT_EQ(drawn.At(58, 36), 0xFF101020u);
      EXPECT_EQ(drawn.At(65, 44), 0xFFFF00FFu);  // the scissored quad, not mirrored
      EXPECT_EQ(drawn.At(65, 38), 0xFF101020u);
      if (depthFrames[frame]) {
        EXPECT_EQ(drawn.At(38, 15), 0xFF00FFFFu);  // the nearer quad in front
      }
    }
  }
  SDL_DestroyWindow(window);
}

TEST_F(WindowDeviceTest, DrawsIntoAForeignWindowUprightOnTheScreen) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_TRUE(display);
  const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 80, 60, 0, 0, 0);
  XMapWindow(display, host);
  XSync(display, False);
  {
    std::string error;
    auto device = Device::CreateForForeignWindow(host, PresentParameters{}, &error);
    ASSERT_TRUE(device) << error;
    DrawBandAndPresent(*device, 80, 60);
  }
  XImage* shot = XGetImage(display, host, 0, 0, 80, 60, AllPlanes, ZPixmap);
  ASSERT_TRUE(shot);
  // The band is at the top of the window as seen on the screen.
  EXPECT_EQ(XGetPixel(shot, 10, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(XGetPixel(shot, 10, 55) & 0xFFFFFF, 0x0000FFu);
  XDestroyImage(shot);
  XDestroyWindow(display, host);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace gk::gfx::testing
