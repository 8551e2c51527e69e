/*
 * Gives the render tests a 64x64 headless device through RenderTest. It also supplies helpers that
 * fill managed textures and vertex buffers by locking and copying, pre-transformed quads aligned
 * to pixels, PNG dumps under GK_TEST_OUTPUT, and a per-channel colour comparison. A test typically
 * builds a quad with RhwQuad, draws it with DrawRhwQuad, reads the pixels back and checks them
 * with ColorNear or exact equality.
 */
#pragma once
// Shared pieces of the render tests: a headless device, small textures made from colours, quads in the
// vertex formats the scene uses, and PNG output of what a test drew.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/image/Image.h"

namespace gk::gfx::testing {

// Field order follows the FVF layout: position, rhw, diffuse colour, one texture coordinate pair;
// seven 4-byte fields give the 28-byte stride DrawRhwQuad passes.
struct RhwColorTexVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28 bytes
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
// Like the vertex above without rhw: six 4-byte fields, the 24-byte stride passed for kPct.
struct PctVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24 bytes
  float x, y, z;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kRhwColorTex = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kPct = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

inline std::unique_ptr<Device> MakeHeadless(uint32_t width, uint32_t height) {
  PresentParameters params;
  params.backBufferWidth = width;
  params.backBufferHeight = height;
  std::string error;
  // On failure the device is null and the error text is reported as a non-fatal failure; callers
  // then skip.
  auto device = Device::CreateHeadless(params, &error);
  EXPECT_TRUE(device) << error;
  return device;
}

// A managed A8R8G8B8 texture with the given texels, row 0 at the top.
inline TexturePtr MakeTexture(Device& device, uint32_t width, uint32_t height,
                              const std::vector<uint32_t>& texels) {
  TexturePtr texture;
  EXPECT_EQ(device.CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  LockedRect locked;
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are copied one at a time because the locked pitch may be wider than width*4; texels
    // must hold at least width*height values in row order.
    std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &texels[y * width], width * 4);
  }
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  return texture;
}

template <typename Vertex>
VertexBufferPtr MakeVertices(Device& device, uint32_t fvf, const std::vector<Vertex>& vertices) {
  VertexBufferPtr buffer;
  const uint32_t bytes = uint32_t(vertices.size() * sizeof(Vertex));
  EXPECT_EQ(device.CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer), D3D_OK);
  void* data = nullptr;
  // Locks from offset 0 with size 0, and then all the computed bytes are copied into the locked
  // data.
  EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), bytes);
  EXPECT_EQ(buffer->Unlock(), D3D_OK);
  return buffer;
}

// A pre-transformed strip quad over pixels [x0, x1) x [y0, y1), texels 1:1 (the -0.5 convention).
inline std::vector<RhwColorTexVertex> RhwQuad(float x0, float y0, float x1, float y1, uint32_t color,
                                              float offset = -0.5f) {
  // Shifting the edges by -0.5 puts pixel centres at integer coordinates inside the quad: for x0=0
  // and x1=8 the edges are -0.5 and 7.5, covering pixels 0..7 and no more.
  x0 += offset, y0 += offset, x1 += offset, y1 += offset;
  // Strip order is bottom-left, top-left, bottom-right, top-right, with v 0 at the top so texel
  // row 0 lands on the top row.
  return {{x0, y1, 0, 1, color, 0, 1},
          {x0, y0, 0, 1, color, 0, 0},
          {x1, y1, 0, 1, color, 1, 1},
          {x1, y0, 0, 1, color, 1, 0}};
}

inline void DrawRhwQuad(Device& device, const std::vector<RhwColorTexVertex>& quad) {
  auto buffer = MakeVertices(device, kRhwColorTex, quad);
  // ASSERT in this void helper returns only from the helper, not from the calling test.
  ASSERT_EQ(device.SetFVF(kRhwColorTex), D3D_OK);
  ASSERT_EQ(device.SetStreamSource(0, buffer, 0, sizeof(RhwColorTexVertex)), D3D_OK);
  ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
}

inline void SavePng(const Pixels& pixels, const std::string& name) {
  std::filesystem::create_directories(GK_TEST_OUTPUT);
  image::Image out{pixels.width, pixels.height, pixels.rgba};
  EXPECT_TRUE(image::WritePng(std::string(GK_TEST_OUTPUT) + "/" + name + ".png", out));
}

// Channels of two A8R8G8B8 colours differ by at most tolerance.
inline ::testing::AssertionResult ColorNear(uint32_t actual, uint32_t expected, int tolerance = 2) {
  // Shifts 0, 8, 16 and 24 test blue, green, red and alpha in turn; for example 0x7F against 0x80
  // differs by 1 and passes at the default tolerance.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%08X is not near 0x%08X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

class RenderTest : public ::testing::Test {
 protected:
  // Every test starts on a black 64x64 back buffer with depth testing and culling off, which the
  // pixel checks for untouched areas depend on.
  void SetUp() override {
    device = MakeHeadless(64, 64);
    if (!device) GTEST_SKIP() << "no headless GL device";
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  }
  std::unique_ptr<Device> device;
};

}  // namespace gk::gfx::testing
