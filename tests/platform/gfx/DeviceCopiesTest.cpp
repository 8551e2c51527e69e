// What the device keeps and binds only when it is needed: a filled texture's pixels held once (on the
// device) and brought back for a later lock, and the depth buffer attached only to draws that test depth.
#include <cstring>

#include "platform/gfx/RenderFixture.h"

namespace gk::gfx::testing {
namespace {

constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST_F(RenderTest, ALaterLockOfAFilledTextureSeesItsPixels) {
  const std::vector<uint32_t> texels = {kRed, kGreen, kBlue, 0x80123456, 0x00FFFFFF, kBlack};
  TexturePtr texture = MakeTexture(*device, 3, 2, texels);
  // Locked again (its copy was let go after the upload): the same words, row by row.
  for (int round = 0; round < 3; ++round) {
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < 2; ++y)
      EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &texels[y * 3], 12), 0)
          << "round " << round << " row " << y;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  }
  // A lock of one texel changes that texel; the others keep what the device held.
  LockedRect locked;
  const Rect one{1, 1, 2, 2};
  ASSERT_EQ(texture->LockRect(0, &locked, &one, 0), D3D_OK);
  *static_cast<uint32_t*>(locked.bits) = kGreen;
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DrawRhwQuad(*device, RhwQuad(0, 0, 3, 2, 0xFFFFFFFF));
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(0, 0), kRed);
  EXPECT_EQ(pixels.At(2, 0), kBlue);
  EXPECT_EQ(pixels.At(1, 1), kGreen);
  EXPECT_EQ(pixels.At(2, 1), kBlack);

  // A texture never filled locks as zeros; a two-channel one comes back as it was written.
  TexturePtr fresh, bump;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &fresh), D3D_OK);
  ASSERT_EQ(fresh->LockRect(0, &locked, nullptr, 0), D3D_OK);
  const std::vector<uint8_t> zeros(64, 0);
  EXPECT_EQ(std::memcmp(locked.bits, zeros.data(), 64), 0);
  fresh->UnlockRect(0);
  ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
  ASSERT_EQ(bump->LockRect(0, &locked, nullptr, 0), D3D_OK);
  const int8_t uv[4] = {127, -128, -5, 9};
  std::memcpy(locked.bits, uv, 4);
  bump->UnlockRect(0);
  ASSERT_EQ(bump->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(std::memcmp(locked.bits, uv, 4), 0);
  bump->UnlockRect(0);
}

TEST_F(RenderTest, DepthKeptAcrossDrawsThatDoNotTestIt) {
  // Depth written by one draw still hides a farther one after a colour-only clear and untested draws
  // between them.
  device->SetRenderState(D3DRS_ZENABLE, 1);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  auto near = RhwQuad(0, 0, 32, 64, kRed);
  for (auto& v : near) v.z = 0.2f;
  DrawRhwQuad(*device, near);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  device->SetRenderState(D3DRS_ZENABLE, 0);
  DrawRhwQuad(*device, RhwQuad(0, 0, 64, 8, kBlue));  // no depth test, no depth write
  device->SetRenderState(D3DRS_ZENABLE, 1);
  auto far = RhwQuad(0, 0, 64, 64, kGreen);
  for (auto& v : far) v.z = 0.8f;
  DrawRhwQuad(*device, far);
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(10, 4), kBlue);    // hidden by the near quad's depth: the untested draw stays
  EXPECT_EQ(pixels.At(10, 30), kBlack);  // hidden by the near quad's depth
  EXPECT_EQ(pixels.At(50, 30), kGreen);
  // A depth clear reaches the buffer even while no draw uses it.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->SetRenderState(D3DRS_ZENABLE, 1);
  DrawRhwQuad(*device, far);
  EXPECT_EQ(device->ReadBackBuffer().At(10, 30), kGreen);
}

}  // namespace
}  // namespace gk::gfx::testing
