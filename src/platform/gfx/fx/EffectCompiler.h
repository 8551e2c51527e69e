#pragma once
// The effect-file language, compiled to an fx_2_0 effect, for authors without the platform's compiler and
// for tests. Shaders are written in assembly inside asm { } blocks; there is no compiler of shader
// functions. What it reads:
//
//   float Fade = 0.5;                               parameters: bool, int, float, their vectors (float4),
//   float4x4 WorldViewProj : WORLDVIEWPROJECTION;   matrices (float4x4, row_major / column_major), arrays,
//   float Weights[3] = {0.1, 0.2, 0.3};             string, texture*, sampler* and shader arrays, each with
//   texture Background < string Name = "bg"; >;     an optional semantic, annotations and initial value
//   sampler2D BackgroundSampler = sampler_state { Texture = <Background>; AddressU = Clamp; };
//   PixelShader Shaders[2] = { asm { ps_2_0 ... }, asm { ps_2_0 ... } };
//   technique Main < string Note = "x"; > {
//     pass P0 {
//       AlphaBlendEnable = true;  SrcBlend = SrcAlpha;        states by name, values by the state's names
//       VertexShader = asm { vs_2_0 ... };                    an assembled shader
//       PixelShader = (Shaders[Mode]);                        an element chosen by an index expression
//       PixelShaderConstantF[0] = {1, 0, 0, 1};              a state's index in brackets
//       AlphaRef = (Fade * 255);                              expressions of parameters: run on the CPU
//       Sampler[0] = (BackgroundSampler);  Texture[1] = <Background>;
//     }
//   }
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gk::gfx::fx {

struct CompileResult {
  std::vector<uint8_t> bytes;
  std::string error;  // "line N: what is wrong", empty on success
};
CompileResult CompileEffect(std::string_view source);

}  // namespace gk::gfx::fx
