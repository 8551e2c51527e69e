// The rendering device on a 1920 x 1080 headless target: a sprite batch of 10,000 alpha-blended quads in
// one indexed draw (the particle systems' shape), and one full-screen textured blended quad (a background
// or a screen effect). Each iteration is a frame: vertices written, drawn, presented (which waits for the
// frame on a headless device). Then a slide's picture as the slide draws it: one opaque 1920 x 1080
// picture, unblended, linearly filtered and zoomed over the whole target (the frame's dominant pass).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/math/Matrix.h"

namespace {

using namespace gk;
using namespace gk::gfx;

constexpr uint32_t kWidth = 1920, kHeight = 1080;

struct Pct {
  float x, y, z;
  uint32_t color;
  float u, v;
};

std::unique_ptr<Device> MakeDevice(benchmark::State& state) {
  PresentParameters params;
  params.backBufferWidth = kWidth;
  params.backBufferHeight = kHeight;
  std::string error;
  auto device = Device::CreateHeadless(params, &error);
  if (!device) state.SkipWithError(error.c_str());
  return device;
}

TexturePtr MakeTexture(Device& device, uint32_t size, uint32_t seed) {
  TexturePtr texture;
  LockedRect locked;
  if (Failed(device.CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
      Failed(texture->LockRect(0, &locked, nullptr, 0)))
    return nullptr;  // the frames draw untextured
  auto* texels = static_cast<uint32_t*>(locked.bits);
  for (uint32_t i = 0; i < size * size; ++i) {
    seed = seed * 214013u + 2531011u;
    texels[i] = (seed >> 8) | 0x80000000u;
  }
  texture->UnlockRect(0);
  return texture;
}

void SetSceneStates(Device& device, const TexturePtr& texture) {
  device.SetRenderState(D3DRS_ZENABLE, 0);
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device.SetTexture(0, texture);
  device.SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  device.SetTransform(D3DTS_PROJECTION, MatrixOrthoOffCenterLH(0, kWidth, kHeight, 0, -5000, 5000));
  device.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

// A vertex buffer holding the four vertices of a triangle-strip quad, bound as stream 0. The returned
// pointer keeps the buffer alive for the benchmark's frames.
template <typename Vertex>
VertexBufferPtr UploadQuad(Device& device, const Vertex (&quad)[4]) {
  VertexBufferPtr vertices;
  void* data = nullptr;
  if (Failed(device.CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices)) ||
      Failed(vertices->Lock(0, 0, &data, 0)))
    return nullptr;  // nothing bound: the draws are refused
  std::memcpy(data, quad, sizeof quad);
  vertices->Unlock();
  device.SetStreamSource(0, vertices, 0, sizeof(Vertex));
  return vertices;
}

void FinishFrame(benchmark::State& state, Device& device) {
  state.SetLabel(device.RendererName());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TenThousandSpritesOneDraw(benchmark::State& state) {
  constexpr uint32_t kSprites = 10000;
  auto device = MakeDevice(state);
  if (!device) return;
  auto texture = MakeTexture(*device, 64, 7);
  SetSceneStates(*device, texture);
  VertexBufferPtr vertices;
  IndexBufferPtr indices;
  void* data = nullptr;
  if (Failed(device->CreateVertexBuffer(kSprites * 4 * sizeof(Pct), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                        &vertices)) ||
      Failed(device->CreateIndexBuffer(kSprites * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                       &indices)) ||
      Failed(indices->Lock(0, 0, &data, 0))) {
    state.SkipWithError("no buffers");
    return;
  }
  auto* index = static_cast<uint16_t*>(data);
  for (uint32_t k = 0; k < kSprites; ++k) {
    const uint16_t b = uint16_t(k * 4);  // 40,000 vertices: within 16-bit indices
    const uint16_t quad[6] = {
        b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
    std::memcpy(index + k * 6, quad, sizeof quad);
  }
  indices->Unlock();
  device->SetStreamSource(0, vertices, 0, sizeof(Pct));
  device->SetIndices(indices);
  uint32_t seed = 1, frame = 0;
  std::vector<float> x(kSprites), y(kSprites);
  for (uint32_t k = 0; k < kSprites; ++k) {
    seed = seed * 214013u + 2531011u;
    x[k] = float((seed >> 16) % kWidth);
    seed = seed * 214013u + 2531011u;
    y[k] = float((seed >> 16) % kHeight);
  }
  for (auto _ : state) {
    ++frame;
    if (Failed(vertices->Lock(0, 0, &data, 0))) {
      state.SkipWithError("lock refused");
      break;
    }
    auto* v = static_cast<Pct*>(data);
    for (uint32_t k = 0; k < kSprites; ++k, v += 4) {
      const float px = x[k] + float(frame % 32), py = y[k], s = 16;
      v[0] = {px - s, py + s, 0, 0xC0FFFFFF, 0, 1};
      v[1] = {px - s, py - s, 0, 0xC0FFFFFF, 0, 0};
      v[2] = {px + s, py + s, 0, 0xC0FFFFFF, 1, 1};
      v[3] = {px + s, py - s, 0, 0xC0FFFFFF, 1, 0};
    }
    vertices->Unlock();
    (void)device->BeginScene();  // one scene per frame on a headless device: never refused
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    if (device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kSprites * 4, 0, kSprites * 2) != D3D_OK) {
      state.SkipWithError("draw refused");
      break;
    }
    device->EndScene();
    (void)device->Present();  // a headless device is never lost
  }
  FinishFrame(state, *device);
}
BENCHMARK(BM_TenThousandSpritesOneDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullScreenTexturedBlendedQuad(benchmark::State& state) {
  auto device = MakeDevice(state);
  if (!device) return;
  auto texture = MakeTexture(*device, 1024, 3);
  SetSceneStates(*device, texture);
  const Pct quad[4] = {{0, kHeight, 0, 0xC0FFFFFF, 0, 1},
                       {0, 0, 0, 0xC0FFFFFF, 0, 0},
                       {kWidth, kHeight, 0, 0xC0FFFFFF, 1, 1},
                       {kWidth, 0, 0, 0xC0FFFFFF, 1, 0}};
  const auto vertices = UploadQuad(*device, quad);
  for (auto _ : state) {
    (void)device->BeginScene();  // one scene per frame on a headless device: never refused
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    (void)device->Present();  // a headless device is never lost
  }
  FinishFrame(state, *device);
}
BENCHMARK(BM_FullScreenTexturedBlendedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullScreenOpaquePicture(benchmark::State& state) {
  auto device = MakeDevice(state);
  if (!device) return;
  TexturePtr texture;
  LockedRect locked;
  if (Failed(device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
      Failed(texture->LockRect(0, &locked, nullptr, 0))) {
    state.SkipWithError("no picture");
    return;
  }
  uint32_t seed = 5;
  auto* texels = static_cast<uint32_t*>(locked.bits);
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
    seed = seed * 214013u + 2531011u;
    texels[i] = (seed >> 8) | 0xFF000000u;
  }
  texture->UnlockRect(0);
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  device->SetTexture(0, texture);
  device->SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  device->SetTransform(D3DTS_PROJECTION, MatrixOrthoOffCenterLH(0, kWidth, kHeight, 0, -5000, 5000));
  struct Pt {
    float x, y, z, u, v;
  };
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  // Zoomed by 1.2 about the centre: the picture overhangs every edge, as under a panning camera.
  const float x0 = -0.1f * kWidth, y0 = -0.1f * kHeight, x1 = 1.1f * kWidth, y1 = 1.1f * kHeight;
  const Pt quad[4] = {{x0, y1, 0, 0, 1}, {x0, y0, 0, 0, 0}, {x1, y1, 0, 1, 1}, {x1, y0, 0, 1, 0}};
  const auto vertices = UploadQuad(*device, quad);
  for (auto _ : state) {
    (void)device->BeginScene();  // one scene per frame on a headless device: never refused
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    (void)device->Present();  // a headless device is never lost
  }
  FinishFrame(state, *device);
}
BENCHMARK(BM_FullScreenOpaquePicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
