// A show's own compiled effects: loading one (parse, expressions, pass setup), making it on the device
// (load, translation of its shaders to GLSL, GL compile and link), with its shaders new to the run or
// already translated, and a 1920 x 1080 frame drawn through it against the same look in our GLSL.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/EffectCompiler.h"
#include "platform/gfx/fx/EffectInstance.h"
#include "platform/math/Matrix.h"

namespace {

using namespace gk;
using namespace gk::gfx;

constexpr uint32_t kWidth = 1920, kHeight = 1080;

// A tint over a picture, in the shape a show's screen effect has: a vertex shader placing the quad by
// WorldViewProj, a pixel shader sampling the picture, constants from parameters and an expression.
std::string TintSource(int variant) {
  return R"fx(
float4x4 WorldViewProj;
float4 Tint = {1, 0.5, 0.25, 1};
float Fade = 1;
texture Picture;
sampler2D PictureSampler = sampler_state { Texture = <Picture>; MinFilter = Linear; MagFilter = Linear; };
technique Main {
  pass P0 {
    AlphaBlendEnable = (Fade < 1);
    VertexShaderConstantF[0] = <WorldViewProj>;
    PixelShaderConstantF[0] = <Tint>;
    Sampler[0] = (PictureSampler);
    VertexShader = asm { vs_2_0 dcl_position v0 dcl_texcoord v1 m4x4 oPos, v0, c0 mov oT0, v1 };
    PixelShader = asm { ps_2_0 def c1, )fx" +
         std::to_string(variant) +
         R"fx(, 0, 0, 0 dcl t0.xy dcl_2d s0 texld r0, t0, s0 mul r0, r0, c0 mov oC0, r0 };
  }
}
)fx";
}

std::unique_ptr<Device> MakeDevice(benchmark::State& state) {
  PresentParameters params;
  params.backBufferWidth = kWidth;
  params.backBufferHeight = kHeight;
  std::string error;
  auto device = Device::CreateHeadless(params, &error);
  if (!device) state.SkipWithError(error.c_str());
  return device;
}

void BM_LoadEffect(benchmark::State& state) {
  const auto bytes = fx::CompileEffect(TintSource(0)).bytes;
  for (auto _ : state) {
    auto loaded = fx::LoadEffect(bytes);
    std::string error;
    auto instance = fx::EffectInstance::Make(std::move(*loaded.effect), &error);
    auto setup = instance->Evaluate(instance->Binary().techniques[0], 0, &error);
    benchmark::DoNotOptimize(setup);
  }
}
BENCHMARK(BM_LoadEffect)->Unit(benchmark::kMicrosecond);

// Every round an effect whose shaders the run has not seen: load, translate, GL compile and link.
void BM_MakeNewEffect(benchmark::State& state) {
  auto device = MakeDevice(state);
  if (!device) return;
  int variant = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    const auto bytes = fx::CompileEffect(TintSource(variant++)).bytes;
    state.ResumeTiming();
    std::string error;
    EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, bytes, &error);
    if (!effect) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(effect);
  }
}
BENCHMARK(BM_MakeNewEffect)->Unit(benchmark::kMillisecond);

// The same effect again (another display, another slide): translations come from the run's cache.
void BM_MakeTranslatedEffect(benchmark::State& state) {
  auto device = MakeDevice(state);
  if (!device) return;
  const auto bytes = fx::CompileEffect(TintSource(7)).bytes;
  for (auto _ : state) {
    EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, bytes);
    benchmark::DoNotOptimize(effect);
  }
}
BENCHMARK(BM_MakeTranslatedEffect)->Unit(benchmark::kMillisecond);

struct Pct {
  float x, y, z;
  uint32_t color;
  float u, v;
};

// One full-frame quad through the effect per frame, presented; or (draws > 1) that many small quads a
// frame, each with a value set before it as the kinds do, which measures the CPU each draw costs.
void DrawFrames(benchmark::State& state, bool compiled, int draws = 1) {
  auto device = MakeDevice(state);
  if (!device) return;
  EffectPtr effect;
  if (compiled) {
    effect = EffectLibrary::CreateFromCompiled(*device, fx::CompileEffect(TintSource(3)).bytes);
  } else {
    EffectDescription ours;
    ours.techniques.push_back({"Main",
                               {{R"glsl(
uniform mat4 WorldViewProj;
uniform vec4 Tint;
uniform sampler2D Picture;
#ifdef GK_VERTEX_SHADER
in vec4 inPosition;
in vec2 inTexCoord0;
out vec2 uv;
void main() { gl_Position = inPosition * WorldViewProj; uv = inTexCoord0; }
#else
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(Picture, uv) * Tint; }
#endif
)glsl",
                                 {},
                                 {}}}});
    effect = EffectLibrary::CreateFromDescription(*device, ours);
    const float tint[4] = {1, 0.5f, 0.25f, 1};
    effect->SetFloatArray("Tint", tint, 4);
  }
  if (!effect) {
    state.SkipWithError("no effect");
    return;
  }
  TexturePtr picture;
  LockedRect locked;
  if (Failed(device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture)) ||
      Failed(picture->LockRect(0, &locked, nullptr, 0))) {
    state.SkipWithError("no picture");
    return;
  }
  for (uint32_t y = 0; y < 1024; ++y)
    std::memset(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, int(y & 0xFF), 4096);
  picture->UnlockRect(0);
  effect->SetTexture("Picture", picture);
  effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, kWidth, kHeight, 0, -1, 1));
  const Pct quad[4] = {{0, kHeight, 0, ~0u, 0, 1},
                       {0, 0, 0, ~0u, 0, 0},
                       {kWidth, kHeight, 0, ~0u, 1, 1},
                       {kWidth, 0, 0, ~0u, 1, 0}};
  VertexBufferPtr buffer;
  const uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  void* data = nullptr;
  if (Failed(device->CreateVertexBuffer(sizeof quad, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer)) ||
      Failed(buffer->Lock(0, 0, &data, 0))) {
    state.SkipWithError("no vertex buffer");
    return;
  }
  std::memcpy(data, quad, sizeof quad);
  buffer->Unlock();
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  if (draws > 1) {
    // Quads of 8 x 8 pixels, so that what is measured is the CPU side of each draw.
    effect->SetMatrix("WorldViewProj", MatrixScaling(8.0f / kWidth, 8.0f / kHeight, 1) *
                                           MatrixOrthoOffCenterLH(0, kWidth, kHeight, 0, -1, 1));
  }
  float fade = 1;
  for (auto _ : state) {
    (void)device->BeginScene();      // one scene per frame on a headless device: never refused
    effect->SetFloat("Fade", fade);  // a parameter set every frame, as the kinds do
    device->SetFVF(fvf);
    device->SetStreamSource(0, buffer, 0, sizeof(Pct));
    for (int d = 0; d < draws; ++d) {
      if (draws > 1) {
        const float tint[4] = {1, float(d % 7) / 7.0f, 0.25f, 1};  // a value that changes every draw
        effect->SetFloatArray("Tint", tint, 4);
      }
      uint32_t passes = 0;
      if (Failed(effect->Begin(&passes, 0)) || Failed(effect->BeginPass(0))) {
        state.SkipWithError("the effect does not begin");
        return;
      }
      device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
      effect->EndPass();
      effect->End();
    }
    device->EndScene();
    (void)device->Present();  // a headless device is never lost
  }
  if (draws > 1)
    state.counters["draws"] =
        benchmark::Counter(double(draws), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_FrameThroughCompiledEffect(benchmark::State& state) {
  DrawFrames(state, true);
}
void BM_FrameThroughOurGlsl(benchmark::State& state) {
  DrawFrames(state, false);
}
BENCHMARK(BM_FrameThroughCompiledEffect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameThroughOurGlsl)->Unit(benchmark::kMillisecond);

// 200 small draws a frame, a value set before each.
void BM_DrawsThroughCompiledEffect(benchmark::State& state) {
  DrawFrames(state, true, 200);
}
void BM_DrawsThroughOurGlsl(benchmark::State& state) {
  DrawFrames(state, false, 200);
}
BENCHMARK(BM_DrawsThroughCompiledEffect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawsThroughOurGlsl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
