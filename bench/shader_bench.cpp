// Direct3D 9 shaders of the kinds a show's compiled effects carry, translated to GLSL, and then compiled and
// linked by GL on the headless device (llvmpipe), a vertex and pixel shader pair at a time: what a show's
// first frame pays per pass of each effect it draws with before the translated programs are cached.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gfx/shader/ShaderTranslator.h"
#include "platform/shader/ShaderRig.h"

namespace {

using namespace gk::gfx::shader;

// A transform with a directional light and two texture coordinate sets, as a mesh effect's vertex shader.
constexpr const char* kLitVs = R"(vs_2_0
dcl_position v0
dcl_normal v1
dcl_texcoord v2
dcl_color v3
def c20, 0, 1, 0.5, 2
m4x4 oPos, v0, c0
m3x3 r0.xyz, v1, c4
nrm r1.xyz, r0
dp3 r2.x, r1, -c8
max r2.x, r2.x, c20.x
mad r3, c9, r2.x, c10
mul oD0, r3, v3
mov oT0.xy, v2
mad oT1.xy, v2, c11.xy, c11.zw
dp4 r4.x, v0, c12
mad oFog, r4.x, c13.x, c13.y
)";

// A textured, tinted and faded pixel shader with a second layer, as a particle or glow effect's.
constexpr const char* kLayerPs = R"(ps_2_0
def c5, 0.5, 1, 0, 0.25
dcl t0.xy
dcl t1.xy
dcl v0
dcl_2d s0
dcl_2d s1
texld r0, t0, s0
texld r1, t1, s1
mul r0, r0, v0
lrp r2.rgb, c1.x, r1, r0
mul r2.rgb, r2, c0
mad r2.rgb, r2, c2.x, c5.w
mov r2.a, r0.a
mul r2.a, r2.a, c0.a
mov oC0, r2
)";

// A blur of eight taps in a loop with the loop counter addressing the offsets, as a 3.0 screen effect.
constexpr const char* kBlurPs = R"(ps_3_0
defi i0, 8, 0, 1, 0
def c40, 0.125, 0, 0, 0
dcl_texcoord0 v0.xy
dcl_2d s0
mov r1, c40.y
loop aL, i0
add r2.xy, v0, c[aL].xy
texld r3, r2, s0
mad r1, r3, c40.x, r1
endloop
mov oC0, r1
)";

constexpr const char* kBlurVs = R"(vs_3_0
dcl_position v0
dcl_texcoord v1
dcl_position o0
dcl_texcoord0 o1
mov o0, v0
mov o1, v1
)";

// A 1.x water pixel shader: bump-mapped environment lookup and a modulated base.
constexpr const char* kWaterPs = R"(ps_1_1
tex t0
texbem t1, t0
tex t2
mul r0, t1, t2
mul_x2 r0.rgb, r0, v0
+mov r0.a, v0.a
)";

std::vector<uint32_t> Bytecode(const char* text) {
  return Assemble(text).tokens;
}

void BM_Translate(benchmark::State& state, const char* text) {
  const std::vector<uint32_t> tokens = Bytecode(text);
  size_t glslBytes = 0;
  for (auto _ : state) {
    TranslateResult result = Translate(tokens);
    if (!result.shader) {
      state.SkipWithError(result.error.c_str());
      break;
    }
    glslBytes = result.shader->glsl.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["tokens"] = double(tokens.size());
  state.counters["glsl_bytes"] = double(glslBytes);
}
BENCHMARK_CAPTURE(BM_Translate, lit_vs_2_0, kLitVs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Translate, layer_ps_2_0, kLayerPs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Translate, blur_ps_3_0, kBlurPs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Translate, water_ps_1_1, kWaterPs)->Unit(benchmark::kMicrosecond);

// Translating both shaders of a pass, compiling and linking them, and the first (small) draw with them, where
// llvmpipe generates its code: one pass's cost on first use.
void BM_TranslateCompileLink(benchmark::State& state, const char* vsText, const char* psText) {
  gk::gfx::shader::testing::ShaderRig rig;
  if (!rig.Open()) {
    state.SkipWithError("no headless GL device");
    return;
  }
  const std::vector<uint32_t> vsTokens = Bytecode(vsText), psTokens = Bytecode(psText);
  gk::gfx::shader::testing::ShaderRig::Draw draw;
  for (auto _ : state) {
    TranslateResult vs = Translate(vsTokens), ps = Translate(psTokens);
    std::string error = vs.error + ps.error;
    if (!vs.shader || !ps.shader || !rig.Run(*vs.shader, *ps.shader, draw, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}
BENCHMARK_CAPTURE(BM_TranslateCompileLink, lit_vs_and_layer_ps, kLitVs, kLayerPs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TranslateCompileLink, blur_vs_3_0_and_ps_3_0, kBlurVs, kBlurPs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TranslateCompileLink, lit_vs_and_water_ps_1_1, kLitVs, kWaterPs)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
