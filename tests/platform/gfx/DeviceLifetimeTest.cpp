// Render targets, device loss and reset, and several devices in one process.
#include <fstream>
#include <iterator>

#include "platform/gfx/RenderFixture.h"
#include "platform/gfx/TextureLoader.h"

namespace gk::gfx::testing {
namespace {

// Draws into render targets, loses and resets a device, and runs two headless devices side by
// side, checking each result by reading pixels back. Each test draws pre-transformed quads built
// by RhwQuad and DrawRhwQuad. The two stage helpers choose whether a quad shows its texture or its
// vertex colour, and single pixels are compared against A8R8G8B8 constants. The later tests build
// textures from PNG bytes made by EncodedPng.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Stage 0 outputs the texture colour alone, so a quad shows its texels unchanged whatever its
// vertex colour.
void UseTextureOnly(Device& device, const TexturePtr& texture) {
  device.SetTexture(0, texture);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
}

// Stage 0 outputs only the vertex colour; any texture bound to stage 0 stays bound but is not
// sampled.
void UseDiffuseOnly(Device& device) {
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

TEST_F(RenderTest, WhatIsDrawnTopLeftInARenderTargetIsSampledTopLeft) {
  TexturePtr target;
  ASSERT_EQ(
      device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
      D3D_OK);
  SurfaceDesc desc;
  ASSERT_EQ(target->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.width, 32u);
  EXPECT_EQ(desc.height, 32u);
  EXPECT_EQ(desc.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.pool, D3DPOOL_DEFAULT);

  // The back buffer and its depth surface are saved before switching so that drawing can return to
  // them afterwards.
  SurfacePtr savedTarget, savedDepth, level;
  ASSERT_EQ(device->GetRenderTarget(0, &savedTarget), D3D_OK);
  ASSERT_EQ(device->GetDepthStencilSurface(&savedDepth), D3D_OK);
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
  // The draw into the 32x32 target runs with no depth surface; the saved one is put back before
  // the back-buffer draw.
  ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  UseDiffuseOnly(*device);
  // RhwQuad covers [0,8)x[0,4), so pixels (0,0) and (7,3) turn red while (0,31) keeps the blue
  // clear.
  DrawRhwQuad(*device, RhwQuad(0, 0, 8, 4, kRed));  // a red band in the top-left corner

  const Pixels captured = device->ReadPixels(level);
  EXPECT_EQ(captured.At(0, 0), kRed);
  EXPECT_EQ(captured.At(7, 3), kRed);
  EXPECT_EQ(captured.At(0, 31), kBlue);

  ASSERT_EQ(device->SetRenderTarget(0, savedTarget), D3D_OK);
  ASSERT_EQ(device->SetDepthStencilSurface(savedDepth), D3D_OK);
  UseTextureOnly(*device, target);
  // The 32x32 quad maps each texel to one pixel, so the band must come back at the same place:
  // (7,3) red, (8,3) and (0,4) blue, showing the target is not sampled upside down.
  DrawRhwQuad(*device, RhwQuad(0, 0, 32, 32, 0xFFFFFFFF));  // texels 1:1
  const Pixels pixels = device->ReadBackBuffer();
  SavePng(pixels, "render_target_round_trip");
  EXPECT_EQ(pixels.At(0, 0), kRed);
  EXPECT_EQ(pixels.At(7, 3), kRed);
  EXPECT_EQ(pixels.At(8, 3), kBlue);
  EXPECT_EQ(pixels.At(0, 4), kBlue);
  EXPECT_EQ(pixels.At(31, 31), kBlue);
}

TEST_F(RenderTest, BackBufferDescriptionGivesTheSizeAndRenderTargetsAreRefusedWhereDirect3DRefusesThem) {
  SurfacePtr back;
  ASSERT_EQ(device->GetBackBuffer(0, 0, &back), D3D_OK);
  SurfaceDesc desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.width, 64u);
  EXPECT_EQ(desc.height, 64u);

  TexturePtr texture;
  // A render target in the managed pool and a zero width are both refused, and the failed calls
  // leave the pointer empty.
  EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
            D3DERR_INVALIDCALL);
  EXPECT_FALSE(texture);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  SurfacePtr level;
  texture->GetSurfaceLevel(0, &level);
  EXPECT_EQ(device->SetRenderTarget(0, level), D3DERR_INVALIDCALL);  // not a render target
}

TEST_F(RenderTest, DeviceLossAndResetKeepManagedTexturesAndNeedRenderTargetsReleased) {
  auto managed = MakeTexture(*device, 1, 1, {kGreen});
  TexturePtr target;
  ASSERT_EQ(
      device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
      D3D_OK);
  device->SetTexture(1, target);  // the device's own reference does not hold a reset back
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  // The two DEVICELOST answers from TestCooperativeLevel below follow from this count; Present and
  // Reset are refused during that time, and afterwards the device reports DEVICENOTRESET until a
  // Reset succeeds.
  device->SimulateDeviceLoss(2);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  PresentParameters params = device->GetPresentParameters();
  EXPECT_EQ(device->Reset(params), D3DERR_INVALIDCALL);  // the render target is still held
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Dropping the test's only reference to the default-pool target is what lets Reset succeed, even
  // though stage 1 still has it bound.
  target.reset();
  // Reset takes new parameters, so the back buffer becomes 40x24 instead of the fixture's 64x64.
  params.backBufferWidth = 40;
  params.backBufferHeight = 24;
  ASSERT_EQ(device->Reset(params), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

  // States are back to their defaults, the back buffer has the new size.
  uint32_t cull = 0;
  device->GetRenderState(D3DRS_CULLMODE, &cull);
  // Culling was set to NONE before the loss; Reset brings it back to the default CCW.
  EXPECT_EQ(cull, uint32_t(D3DCULL_CCW));
  SurfacePtr back;
  device->GetBackBuffer(0, 0, &back);
  SurfaceDesc desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.width, 40u);
  EXPECT_EQ(desc.height, 24u);

  // The owner makes its render target again; the managed texture still has its texels.
  ASSERT_EQ(
      device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
      D3D_OK);
  SurfacePtr level;
  target->GetSurfaceLevel(0, &level);
  device->SetRenderTarget(0, level);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  EXPECT_EQ(device->ReadPixels(level).At(3, 3), kBlue);
  device->SetRenderTarget(0, back);
  // Reset brought back default render states, so depth testing is turned off again as the fixture
  // had it.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  UseTextureOnly(*device, managed);
  DrawRhwQuad(*device, RhwQuad(0, 0, 40, 24, 0xFFFFFFFF));
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.width, 40u);
  // The single green texel stretched over the whole 40x24 quad reaches the last pixel (39,23),
  // showing both that the managed texels survived and that the read-back has the new size.
  EXPECT_EQ(pixels.At(39, 23), kGreen);
  EXPECT_EQ(device->Present(), D3D_OK);
}

TEST(TwoDevicesTest, DevicesOfDifferentSizesKeepTheirOwnObjectsAndPixels) {
  auto small = MakeHeadless(32, 16);
  auto large = MakeHeadless(48, 24);
  // If either device fails to come up, the test is skipped rather than run against one device.
  if (!small || !large) GTEST_SKIP() << "no headless GL device";
  auto red = MakeTexture(*small, 1, 1, {kRed});
  auto blue = MakeTexture(*large, 1, 1, {kBlue});
  for (Device* device : {small.get(), large.get()}) {
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  // Interleaved: each call works on its own device whichever was used last.
  small->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  large->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  UseTextureOnly(*small, red);
  UseTextureOnly(*large, blue);
  // Small device: red over [0,16)x[0,16) of its 32x16 buffer, the rest stays black, so (8,8) is
  // red and (24,8) black.
  DrawRhwQuad(*small, RhwQuad(0, 0, 16, 16, 0xFFFFFFFF));
  // Large device: blue over its right half [24,48)x[0,24), checked at (30,12).
  DrawRhwQuad(*large, RhwQuad(24, 0, 48, 24, 0xFFFFFFFF));
  // The refused call leaves blue on stage 0 of the large device, so the following 8x8 quad draws
  // blue: (4,4) blue, (12,12) still black.
  EXPECT_EQ(large->SetTexture(0, red), D3DERR_INVALIDCALL);  // another device's texture
  red.reset();  // freed on its own device while the other one was used last
  DrawRhwQuad(*large, RhwQuad(0, 0, 8, 8, 0xFFFFFFFF));

  const Pixels a = small->ReadBackBuffer();
  const Pixels b = large->ReadBackBuffer();
  SavePng(a, "two_devices_small");
  SavePng(b, "two_devices_large");
  EXPECT_EQ(a.width, 32u);
  EXPECT_EQ(a.height, 16u);
  EXPECT_EQ(b.width, 48u);
  EXPECT_EQ(b.height, 24u);
  EXPECT_EQ(a.At(8, 8), kRed);
  EXPECT_EQ(a.At(24, 8), 0xFF000000u);
  EXPECT_EQ(b.At(30, 12), kBlue);
  EXPECT_EQ(b.At(4, 4), kBlue);
  EXPECT_EQ(b.At(12, 12), 0xFF000000u);
}

// ---- textures from image bytes
// -----------------------------------------------------------------------------

std::vector<uint8_t> EncodedPng(uint32_t width, uint32_t height) {
  // Bytes are in R,G,B,A order and start at zero, so green stays 0 for every texel and only red,
  // blue and alpha are written.
  image::Image source{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (uint32_t i = 0; i < width * height; ++i) {
    source.rgba[i * 4 + 0] = i == 0 ? 255 : 0;  // red top-left texel, the rest opaque blue
    source.rgba[i * 4 + 2] = i == 0 ? 0 : 255;
    source.rgba[i * 4 + 3] = 255;
  }
  return image::EncodePng(source);
}

TEST_F(RenderTest, TextureFromImageBytesHasTheImageSizeAndItsTopLeftTexelTopLeft) {
  const auto png = EncodedPng(5, 3);
  TexturePtr texture;
  ImageInfo info;
  // Asking for one level gives a single-level managed texture whose size, 5x3, comes from the
  // image.
  ASSERT_EQ(CreateTextureFromFileInMemory(*device, png, 1, &texture, &info), D3D_OK);
  EXPECT_EQ(info.width, 5u);
  EXPECT_EQ(info.height, 3u);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  EXPECT_EQ(texture->GetPool(), D3DPOOL_MANAGED);
  UseTextureOnly(*device, texture);
  DrawRhwQuad(*device, RhwQuad(0, 0, 5, 3, 0xFFFFFFFF));
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(0, 0), kRed);
  // (4,2) is the bottom-right pixel of the 5x3 quad and shows blue, while (0,0) shows the one red
  // texel, so image row 0 is texture row 0.
  EXPECT_EQ(pixels.At(4, 2), kBlue);
}

TEST_F(RenderTest, UndecodableImageBytesGiveNoTexture) {
  auto png = EncodedPng(8, 8);
  // Empty bytes, text that is not an image, and the first half of a valid PNG must each fail and
  // leave the pointer empty.
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),  // truncated
  };
  for (const auto& bytes : bad) {
    TexturePtr texture;
    ImageInfo info;
    EXPECT_EQ(CreateTextureFromFileInMemory(*device, bytes, 1, &texture, &info), D3DERR_INVALIDCALL);
    EXPECT_FALSE(texture);
  }
  TexturePtr texture;
  // A file that can't be opened is refused the same way as bad bytes.
  EXPECT_EQ(CreateTextureFromFile(*device, "/nonexistent/picture.png", 1, &texture), D3DERR_INVALIDCALL);
}

TEST_F(RenderTest, FullMipChainIsMadeOnRequest) {
  const auto png = EncodedPng(16, 4);
  TexturePtr texture;
  // A level count of 0 asks for the whole chain: 16x4, 8x2, 4x1, 2x1, 1x1 makes five levels,
  // ending at 1x1 once both sides are down to 1.
  ASSERT_EQ(CreateTextureFromFileInMemory(*device, png, 0, &texture), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 5u);
  SurfaceDesc desc;
  ASSERT_EQ(texture->GetLevelDesc(4, &desc), D3D_OK);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
}

}  // namespace
}  // namespace gk::gfx::testing
