// Compiled effects drawn on the headless device: an effect made by the effect-file compiler, its shaders
// assembled, translated and fed from parameters through the pass's states.
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/RenderFixture.h"
#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/EffectCompiler.h"

namespace gk::gfx::testing {
namespace {

const char* kTintEffect = R"fx(
float4x4 WorldViewProj;
float4 Tint = {1, 0.5, 0.25, 1};
float Fade = 1;
texture Picture;
sampler2D PictureSampler = sampler_state {
  Texture = <Picture>;
  MinFilter = Point;
  MagFilter = Point;
  AddressU = Clamp;
  AddressV = Clamp;
};
technique Main {
  pass P0 {
    AlphaBlendEnable = (Fade < 1);
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    VertexShaderConstantF[0] = <WorldViewProj>;
    PixelShaderConstantF[0] = <Tint>;
    PixelShaderConstantF[1] = (Fade);
    Sampler[0] = (PictureSampler);
    VertexShader = asm {
      vs_2_0
      dcl_position v0
      dcl_texcoord v1
      m4x4 oPos, v0, c0
      mov oT0, v1
    };
    PixelShader = asm {
      ps_2_0
      dcl t0.xy
      dcl_2d s0
      texld r0, t0, s0
      mul r0, r0, c0
      mov r0.w, c1.x
      mov oC0, r0
    };
  }
}
)fx";

class CompiledEffectRender : public RenderTest {
 protected:
  void DrawQuad(Effect& effect) {
    const std::vector<PctVertex> quad = {{0, 64, 0, 0xFFFFFFFF, 0, 1},
                                         {0, 0, 0, 0xFFFFFFFF, 0, 0},
                                         {64, 64, 0, 0xFFFFFFFF, 1, 1},
                                         {64, 0, 0, 0xFFFFFFFF, 1, 0}};
    auto buffer = MakeVertices(*device, kPct, quad);
    device->SetFVF(kPct);
    device->SetStreamSource(0, buffer, 0, sizeof(PctVertex));
    uint32_t passes = 0;
    ASSERT_EQ(effect.Begin(&passes, 0), D3D_OK);
    for (uint32_t p = 0; p < passes; ++p) {
      ASSERT_EQ(effect.BeginPass(p), D3D_OK);
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
      ASSERT_EQ(effect.EndPass(), D3D_OK);
    }
    ASSERT_EQ(effect.End(), D3D_OK);
  }
};

TEST_F(CompiledEffectRender, DrawsThroughItsShadersWithConstantsFromParameters) {
  const fx::CompileResult compiled = fx::CompileEffect(kTintEffect);
  ASSERT_EQ(compiled.error, "");
  std::string error;
  EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, compiled.bytes, &error);
  ASSERT_TRUE(effect) << error;
  EXPECT_TRUE(effect->IsCompiled());
  EXPECT_TRUE(effect->HasTechnique("Main"));
  EXPECT_FALSE(effect->HasTechnique("MainFX"));
  EXPECT_EQ(effect->SetTechnique("MainFX"), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetFloat("Missing", 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(effect->SetTechnique("Main"), D3D_OK);
  ASSERT_EQ(effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1)), D3D_OK);
  TexturePtr picture = MakeTexture(*device, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_EQ(effect->SetTexture("Picture", picture), D3D_OK);
  DrawQuad(*effect);
  Pixels pixels = device->ReadBackBuffer();
  SavePng(pixels, "compiled_effect_tint");
  EXPECT_TRUE(ColorNear(pixels.At(16, 16), 0xFFFF0000));  // red texel, tint (1, 0.5, 0.25)
  EXPECT_TRUE(ColorNear(pixels.At(48, 16), 0xFF008000));  // green at half
  EXPECT_TRUE(ColorNear(pixels.At(16, 48), 0xFF000040));  // blue at a quarter
  EXPECT_TRUE(ColorNear(pixels.At(48, 48), 0xFFFF8040));  // white tinted
  uint32_t blend = 1;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);

  // Fade below 1 turns blending on through the pass's expression and halves the colour's alpha.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(effect->SetFloat("Fade", 0.5f), D3D_OK);
  DrawQuad(*effect);
  pixels = device->ReadBackBuffer();
  SavePng(pixels, "compiled_effect_fade");
  EXPECT_TRUE(ColorNear(pixels.At(48, 48), 0xBF804020, 3));  // alpha blends too: 0.5 * 0.5 + 1 * 0.5
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);  // put back by End
}

TEST_F(CompiledEffectRender, AnEffectThatDoesNotTranslateFallsBackToOurs) {
  fx::CompileResult compiled = fx::CompileEffect(kTintEffect);
  ASSERT_EQ(compiled.error, "");
  fx::LoadResult loaded = fx::LoadEffect(compiled.bytes);
  ASSERT_TRUE(loaded.effect);
  // The pixel shader becomes an instruction no shader model has.
  const uint32_t bad[] = {0xFFFF0200, 0x0000F0F0, 0x0000FFFF};
  for (auto& object : loaded.effect->objects)
    if (object.bytes.size() >= 4 && object.bytes[3] == 0xFF && object.bytes[2] == 0xFF)
      object.bytes.assign(reinterpret_cast<const uint8_t*>(bad),
                          reinterpret_cast<const uint8_t*>(bad) + sizeof bad);
  const std::vector<uint8_t> bytes = fx::WriteEffect(*loaded.effect);
  std::string error;
  EXPECT_FALSE(EffectLibrary::CreateFromCompiled(*device, bytes, &error));
  EXPECT_NE(error.find("technique Main pass 0: the pixel shader does not translate"), std::string::npos)
      << error;

  EffectDescription ours;
  ours.techniques.push_back({"Main",
                             {{R"glsl(
#ifdef GK_VERTEX_SHADER
in vec4 inPosition;
void main() { gl_Position = inPosition; }
#else
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
#endif
)glsl",
                               {},
                               {}}}});
  EffectLibrary::Register({"fallback_test.dll", 7}, ours);
  EffectPtr effect = EffectLibrary::Create(*device, {"fallback_test.dll", 7}, bytes);
  ASSERT_TRUE(effect);
  EXPECT_FALSE(effect->IsCompiled());
  // A show's working effect wins over ours.
  EffectPtr own = EffectLibrary::Create(*device, {"fallback_test.dll", 7}, compiled.bytes);
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->IsCompiled());
  // Without bytes of its own a key gets ours, quietly.
  EffectPtr quiet = EffectLibrary::CreateForKey(*device, {"fallback_test.dll", 7}, {});
  ASSERT_TRUE(quiet);
  EXPECT_FALSE(quiet->IsCompiled());
}

}  // namespace
}  // namespace gk::gfx::testing
