// Devices on windows: an SDL window of ours, and a window that another program made (found by its X11 id,
// as screen-saver hosts hand it over). Needs an X server: without $DISPLAY the tests start their own Xvfb,
// and skip only when there is none to start.
#include <SDL.h>

#include <cstdlib>
#include <memory>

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
