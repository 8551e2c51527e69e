// Compiled effects drawn on the headless device: an effect made by the effect-file compiler, its shaders
// assembled, translated and fed from parameters through the pass's states.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// The four quadrants of the tint effect drawn over the 2 x 2 picture: red, green at half, blue at a
// quarter, white tinted.
void ExpectTintedQuadrants(const Pixels& pixels, uint32_t size) {
  const uint32_t a = size / 4, b = size * 3 / 4;
  EXPECT_TRUE(ColorNear(pixels.At(a, a), 0xFFFF0000));
  EXPECT_TRUE(ColorNear(pixels.At(b, a), 0xFF008000));
  EXPECT_TRUE(ColorNear(pixels.At(a, b), 0xFF000040));
  EXPECT_TRUE(ColorNear(pixels.At(b, b), 0xFFFF8040));
}

TEST_F(CompiledEffectRender, DrawsTheSameAfterTheDeviceIsLostAndReset) {
  const fx::CompileResult compiled = fx::CompileEffect(kTintEffect);
  ASSERT_EQ(compiled.error, "");
  std::string error;
  EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, compiled.bytes, &error);
  ASSERT_TRUE(effect) << error;
  ASSERT_EQ(effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1)), D3D_OK);
  TexturePtr picture = MakeTexture(*device, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_EQ(effect->SetTexture("Picture", picture), D3D_OK);
  DrawQuad(*effect);
  const Pixels before = device->ReadBackBuffer();
  ExpectTintedQuadrants(before, 64);

  // A render target (the default pool) read by the effect while the device is lost.
  TexturePtr target;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  ASSERT_EQ(effect->SetTexture("Picture", target), D3D_OK);
  target.reset();
  DrawQuad(*effect);
  device->SimulateDeviceLoss(1);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), D3DERR_INVALIDCALL);  // the effect holds it
  ASSERT_EQ(effect->OnLostDevice(), D3D_OK);

  // Reset to another size: the effect's programs, values and managed textures carry over, and its
  // vertex positions follow the new back buffer.
  for (const uint32_t size : {32u, 64u}) {
    SCOPED_TRACE(size);
    PresentParameters params = device->GetPresentParameters();
    params.backBufferWidth = params.backBufferHeight = size;
    ASSERT_EQ(device->Reset(params), D3D_OK);
    ASSERT_EQ(effect->OnResetDevice(), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Pixels pixels;
    if (size == 32) {
      // The dropped render target reads as white until the owner sets a texture again.
      DrawQuad(*effect);
      pixels = device->ReadBackBuffer();
      EXPECT_TRUE(ColorNear(pixels.At(8, 8), 0xFFFF8040));
      EXPECT_TRUE(ColorNear(pixels.At(24, 24), 0xFFFF8040));
    }
    ASSERT_EQ(effect->SetTexture("Picture", picture), D3D_OK);
    DrawQuad(*effect);
    pixels = device->ReadBackBuffer();
    SavePng(pixels, "compiled_effect_after_reset_" + std::to_string(size));
    ExpectTintedQuadrants(pixels, size);
    if (size == 64) EXPECT_TRUE(pixels.rgba == before.rgba);
    device->SimulateDeviceLoss(1);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    ASSERT_EQ(effect->OnLostDevice(), D3D_OK);
  }
}

// A sampler's mip filter reads the texture's smaller levels where it is drawn smaller; without one (or
// from a texture of one level) only the first level is read.
TEST_F(CompiledEffectRender, MipFiltersReadTheSmallerLevels) {
  // A 128 x 128 checker of single red and blue texels drawn at 64 x 64: point sampling of the first level
  // lands on one colour of the checker; its second level is their mean everywhere.
  std::vector<uint32_t> checker(128 * 128);
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x) checker[y * 128 + x] = (x + y) % 2 ? 0xFFFF0000 : 0xFF0000FF;
  auto makePicture = [&](uint32_t levels) {
    TexturePtr texture;
    EXPECT_EQ(device->CreateTexture(128, 128, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < 128; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &checker[y * 128], 128 * 4);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
  };
  const TexturePtr mipmapped = makePicture(0), single = makePicture(1);
  struct Case {
    const char* mipFilter;
    bool mipmapped;
    bool mean;  // the pixels are the mean of the checker
  };
  for (const Case& c : {Case{"None", true, false}, Case{"Point", true, true}, Case{"Linear", true, true},
                        Case{"Point", false, false}}) {
    SCOPED_TRACE(std::string(c.mipFilter) + (c.mipmapped ? " mipmapped" : " one level"));
    const std::string source = std::string(R"fx(
float4x4 WorldViewProj;
texture Picture;
sampler2D PictureSampler = sampler_state { Texture = <Picture>; MinFilter = Point; MagFilter = Point; MipFilter = )fx") +
                               c.mipFilter + R"fx(; };
technique Main {
  pass P0 {
    VertexShaderConstantF[0] = <WorldViewProj>;
    Sampler[0] = (PictureSampler);
    VertexShader = asm { vs_2_0 dcl_position v0 dcl_texcoord v1 m4x4 oPos, v0, c0 mov oT0, v1 };
    PixelShader = asm { ps_2_0 dcl t0.xy dcl_2d s0 texld r0, t0, s0 mov oC0, r0 };
  }
}
)fx";
    const fx::CompileResult compiled = fx::CompileEffect(source);
    ASSERT_EQ(compiled.error, "");
    std::string error;
    EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, compiled.bytes, &error);
    ASSERT_TRUE(effect) << error;
    effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1));
    effect->SetTexture("Picture", c.mipmapped ? mipmapped : single);
    DrawQuad(*effect);
    const Pixels pixels = device->ReadBackBuffer();
    if (c.mipFilter == std::string("Point") && c.mipmapped) SavePng(pixels, "compiled_effect_mip_point");
    for (const auto& [x, y] : {std::pair{5u, 9u}, std::pair{40u, 22u}, std::pair{63u, 63u}}) {
      const uint32_t p = pixels.At(x, y);
      if (c.mean) {
        EXPECT_TRUE(ColorNear(p, 0xFF800080, 2)) << x << "," << y;
      } else {
        EXPECT_TRUE(p == 0xFFFF0000 || p == 0xFF0000FF) << std::hex << p;
      }
    }
  }
}

// A pass without shaders draws through the device's fixed-function emulation with the pass's stages,
// sampler, texture and transforms, and End puts the device's own back.
TEST_F(CompiledEffectRender, APassWithoutShadersDrawsWithTheFixedFunctionStages) {
  const char* source = R"fx(
float4x4 World;
float4x4 View;
float4x4 Projection;
texture Picture;
sampler2D PictureSampler = sampler_state { Texture = <Picture>; MinFilter = Point; MagFilter = Point; };
technique Main {
  pass P0 {
    Lighting = false;
    WorldTransform[0] = <World>;
    ViewTransform = <View>;
    ProjectionTransform = <Projection>;
    Sampler[0] = (PictureSampler);
    ColorOp[0] = Modulate;
    ColorArg1[0] = Texture;
    ColorArg2[0] = Diffuse;
    AlphaOp[0] = SelectArg1;
    AlphaArg1[0] = Texture;
    ColorOp[1] = Disable;
  }
}
)fx";
  const fx::CompileResult compiled = fx::CompileEffect(source);
  ASSERT_EQ(compiled.error, "");
  std::string error;
  EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, compiled.bytes, &error);
  ASSERT_TRUE(effect) << error;
  EXPECT_TRUE(effect->IsCompiled());
  effect->SetMatrix("World", MatrixIdentity());
  effect->SetMatrix("View", MatrixIdentity());
  effect->SetMatrix("Projection", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1));
  effect->SetTexture("Picture", MakeTexture(*device, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
  const Matrix world = MatrixScaling(3, 3, 3);
  device->SetTransform(D3DTS_WORLD, world);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);

  // The quad's colour (half red, half green, full blue) modulates the picture.
  const std::vector<PctVertex> quad = {{0, 64, 0, 0xFF8080FF, 0, 1},
                                       {0, 0, 0, 0xFF8080FF, 0, 0},
                                       {64, 64, 0, 0xFF8080FF, 1, 1},
                                       {64, 0, 0, 0xFF8080FF, 1, 0}};
  auto buffer = MakeVertices(*device, kPct, quad);
  device->SetFVF(kPct);
  device->SetStreamSource(0, buffer, 0, sizeof(PctVertex));
  uint32_t passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(effect->EndPass(), D3D_OK);
  ASSERT_EQ(effect->End(), D3D_OK);
  const Pixels pixels = device->ReadBackBuffer();
  SavePng(pixels, "compiled_effect_fixed_function");
  EXPECT_TRUE(ColorNear(pixels.At(16, 16), 0xFF800000));
  EXPECT_TRUE(ColorNear(pixels.At(48, 16), 0xFF008000));
  EXPECT_TRUE(ColorNear(pixels.At(16, 48), 0xFF0000FF));
  EXPECT_TRUE(ColorNear(pixels.At(48, 48), 0xFF8080FF));
  Matrix after;
  device->GetTransform(D3DTS_WORLD, &after);
  EXPECT_TRUE(std::equal(after.Data(), after.Data() + 16, world.Data()));
  uint32_t op = 0;
  device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, uint32_t(D3DTOP_SELECTARG2));

  // Stage operations the emulation does not draw keep the effect from being made, with the reason.
  std::string added = source;
  added.replace(added.find("Modulate"), 8, "Add");
  const fx::CompileResult withAdd = fx::CompileEffect(added);
  ASSERT_EQ(withAdd.error, "");
  EXPECT_FALSE(EffectLibrary::CreateFromCompiled(*device, withAdd.bytes, &error));
  EXPECT_NE(error.find("texture stage operation 7"), std::string::npos) << error;
}

// A vertex shader that reads a texture (texldl) through a vertex sampler of the effect: each corner of the
// quad takes its colour from the texel under its own texture coordinates.
TEST_F(CompiledEffectRender, AVertexShaderReadsItsTexture) {
  const char* source = R"fx(
float4x4 WorldViewProj;
texture Heights;
sampler2D HeightSampler = sampler_state { Texture = <Heights>; MinFilter = Point; MagFilter = Point; };
technique Main {
  pass P0 {
    VertexShaderConstantF[0] = <WorldViewProj>;
    Sampler[257] = (HeightSampler);
    VertexShader = asm {
      vs_3_0
      dcl_position v0
      dcl_texcoord v1
      dcl_position o0
      dcl_color o1
      dcl_2d s0
      def c8, 0.25, 0.25, 0.5, 0
      m4x4 o0, v0, c0
      mad r0, v1, c8.zzww, c8.xyww
      texldl o1, r0, s0
    };
    PixelShader = asm { ps_3_0 dcl_color v0 mov oC0, v0 };
  }
}
)fx";
  const fx::CompileResult compiled = fx::CompileEffect(source);
  ASSERT_EQ(compiled.error, "");
  std::string error;
  EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, compiled.bytes, &error);
  ASSERT_TRUE(effect) << error;
  effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1));
  // Texture coordinates 0 and 1 read at 0.25 and 0.75: the corners take the four texels.
  ASSERT_EQ(effect->SetTexture("Heights",
                               MakeTexture(*device, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF})),
            D3D_OK);
  DrawQuad(*effect);
  const Pixels pixels = device->ReadBackBuffer();
  SavePng(pixels, "compiled_effect_vertex_texture");
  EXPECT_TRUE(ColorNear(pixels.At(0, 0), 0xFFFF0000, 8));
  EXPECT_TRUE(ColorNear(pixels.At(63, 0), 0xFF00FF00, 8));
  EXPECT_TRUE(ColorNear(pixels.At(0, 63), 0xFF0000FF, 8));
  EXPECT_TRUE(ColorNear(pixels.At(63, 63), 0xFFFFFFFF, 8));
}

// A ps 1.x `tex` divides its coordinates by w when the stage's texture transform flags ask for projection.
TEST_F(CompiledEffectRender, TheProjectedStageFlagDividesAOneModelTextureRead) {
  for (const bool projected : {false, true}) {
    SCOPED_TRACE(projected);
    const std::string source = std::string(R"fx(
float4x4 WorldViewProj;
texture Picture;
sampler2D PictureSampler = sampler_state {
  Texture = <Picture>; MinFilter = Point; MagFilter = Point; AddressU = Clamp; AddressV = Clamp;
};
technique Main {
  pass P0 {
    VertexShaderConstantF[0] = <WorldViewProj>;
    Sampler[0] = (PictureSampler);
    TextureTransformFlags[0] = )fx") +
                               (projected ? "256" : "0") +
                               R"fx(;
    VertexShader = asm {
      vs_2_0
      def c4, 2, 2, 0, 0
      def c5, 0, 0, 0, 2
      dcl_position v0
      dcl_texcoord v1
      m4x4 oPos, v0, c0
      mad oT0, v1, c4, c5
    };
    PixelShader = asm { ps_1_1 tex t0 mov r0, t0 };
  }
}
)fx";
    const fx::CompileResult compiled = fx::CompileEffect(source);
    ASSERT_EQ(compiled.error, "");
    std::string error;
    EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, compiled.bytes, &error);
    ASSERT_TRUE(effect) << error;
    effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1));
    effect->SetTexture("Picture",
                       MakeTexture(*device, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    DrawQuad(*effect);
    const Pixels pixels = device->ReadBackBuffer();
    if (projected) SavePng(pixels, "compiled_effect_projected_stage");
    // Coordinates 0 to 2 with w = 2: divided, the picture fills the quad; not divided, its four texels
    // fill the top-left quarter and the clamped last texel the rest.
    EXPECT_TRUE(ColorNear(pixels.At(48, 16), projected ? 0xFF00FF00 : 0xFFFFFFFF));
    EXPECT_TRUE(ColorNear(pixels.At(16, 48), projected ? 0xFF0000FF : 0xFFFFFFFF));
    EXPECT_TRUE(ColorNear(pixels.At(8, 8), 0xFFFF0000));
    EXPECT_TRUE(ColorNear(pixels.At(24, 8), projected ? 0xFFFF0000 : 0xFF00FF00));
  }
}

}  // namespace
}  // namespace gk::gfx::testing
