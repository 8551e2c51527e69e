// The effect framework, with the test effect of src/effects/shaders/test.
#include "effects/shaders/test/TintEffect.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/RenderFixture.h"

namespace gk::gfx::testing {
namespace {

// Checks the effect library with the tint test effect: registering a description under a key,
// creating an effect from compiled bytes, setting parameters by name, running passes, refusing
// unknown names and bad input, and releasing resources around device loss. Before each test, the
// EffectTest fixture registers and creates the effect and makes a 2x2 texture. DrawWithEffect then
// runs every pass of the current technique over the left half of the 64x64 target.
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Registered with one letter case but created in SetUp with another and the same id; SetUp asserts
// that this gives an effect, so the name matches regardless of case, while a different id does not
// match.
const EffectKey kTintKey{"Test_Res.DLL", 9001};
const std::vector<uint8_t> kCompiledEffectBytes = {0x01, 0x09, 0xFF, 0xFE, 0x00, 0x00};

class EffectTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // GTEST_SKIP in the base SetUp returns only from that call, so a missing device must be
    // checked again here.
    if (!device) return;
    EffectLibrary::Register(kTintKey, effects::test::TintEffectDescription());
    effect = EffectLibrary::Create(*device, {"test_res.dll", 9001}, kCompiledEffectBytes);
    ASSERT_TRUE(effect);
    // Texels in row order red, green, blue, white: red top-left, white bottom-right.
    texture = MakeTexture(*device, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, kWhite});
  }

  // All passes of the current technique over a quad that covers the left half of the target (positions in
  // target pixels, placed by the effect's WorldViewProj).
  void DrawWithEffect() {
    // x spans 0..32 and y 0..64 of the 64x64 target; with the ortho matrix the tests set, y 0 is
    // the top, where v is 0.
    const std::vector<PctVertex> quad = {{0, 64, 0, kWhite, 0, 1},
                                         {0, 0, 0, kWhite, 0, 0},
                                         {32, 64, 0, kWhite, 1, 1},
                                         {32, 0, 0, kWhite, 1, 0}};
    auto buffer = MakeVertices(*device, kPct, quad);
    device->SetFVF(kPct);
    device->SetStreamSource(0, buffer, 0, sizeof(PctVertex));
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    // The tests rely on the tint technique having exactly one pass.
    ASSERT_EQ(passes, 1u);
    for (uint32_t p = 0; p < passes; ++p) {
      ASSERT_EQ(effect->BeginPass(p), D3D_OK);
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
      ASSERT_EQ(effect->EndPass(), D3D_OK);
    }
    ASSERT_EQ(effect->End(), D3D_OK);
  }

  EffectPtr effect;
  TexturePtr texture;
};

TEST_F(EffectTest, DrawsTheTextureTintedThroughTheParameters) {
  ASSERT_EQ(effect->SetTechnique("Tint"), D3D_OK);
  ASSERT_EQ(effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1)), D3D_OK);
  ASSERT_EQ(effect->SetTexture("Texture", texture), D3D_OK);
  const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
  ASSERT_EQ(effect->SetFloatArray("Tint", tint, 4), D3D_OK);
  const float weights[2] = {0.25f, 0.75f};
  ASSERT_EQ(effect->SetFloatArray("Weights", weights, 2), D3D_OK);
  DrawWithEffect();
  const Pixels pixels = device->ReadBackBuffer();
  SavePng(pixels, "effect_tint");
  EXPECT_TRUE(ColorNear(pixels.At(8, 8), 0xFFFF0000));    // top-left texel: red
  // Each texel covers a 16x32 block, so (24,8) lands in the green texel; tint 0.5 on green gives
  // about 0x80, within ColorNear's tolerance of 2.
  EXPECT_TRUE(ColorNear(pixels.At(24, 8), 0xFF008000));   // green at half
  EXPECT_TRUE(ColorNear(pixels.At(8, 40), 0xFF0000FF));   // blue
  // White multiplied by tint (1, 0.5, 1) becomes 0xFF80FF.
  EXPECT_TRUE(ColorNear(pixels.At(24, 40), 0xFFFF80FF));  // white tinted
  // Nothing is drawn on the right half, so the fixture's black clear remains.
  EXPECT_EQ(pixels.At(48, 32), 0xFF000000u);              // right half untouched
}

TEST_F(EffectTest, NamesTheEffectLacksAreIgnored) {
  EXPECT_EQ(effect->SetTechnique("NoSuchTechnique"), D3DERR_INVALIDCALL);
  // A refused SetTechnique leaves the current technique as it was.
  EXPECT_EQ(effect->GetTechnique(), "Tint");
  EXPECT_EQ(effect->SetFloat("NoSuchParameter", 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTexture("Tint", texture), D3DERR_INVALIDCALL);  // not a texture
  EXPECT_TRUE(effect->HasParameter("Weights"));
  EXPECT_FALSE(effect->HasParameter("NoSuchParameter"));
  // Drawing goes on with what was set.
  effect->SetMatrix("WorldViewProj", MatrixOrthoOffCenterLH(0, 64, 64, 0, -1, 1));
  effect->SetTexture("Texture", texture);
  effect->SetFloat("Tint", 1.0f);  // one value of a vec4: the rest are 0
  const float weights[2] = {1.0f, 0.0f};
  effect->SetFloatArray("Weights", weights, 2);
  DrawWithEffect();
  EXPECT_TRUE(ColorNear(device->ReadBackBuffer().At(8, 8), 0xFF000000));  // alpha 0 blended away
}

TEST_F(EffectTest, PassStatesHoldUntilEndAndAreThenPutBack) {
  uint32_t passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  uint32_t blend = 0;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  // Beginning pass 0 turned alpha blending on; the fixture leaves it off, and End puts that 0
  // back.
  EXPECT_EQ(blend, 1u);
  effect->EndPass();
  effect->End();
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);  // not begun
}

TEST_F(EffectTest, OnlyCompiledEffectBytesOfARegisteredKeyMakeAnEffect) {
  // Bytes with another start, a two-byte prefix of the compiled bytes, and an id that was never
  // registered each give no effect.
  EXPECT_FALSE(EffectLibrary::Create(*device, kTintKey, std::vector<uint8_t>{'M', 'Z', 0, 0}));
  EXPECT_FALSE(EffectLibrary::Create(*device, kTintKey, std::vector<uint8_t>{0x01, 0x09}));
  EXPECT_FALSE(EffectLibrary::Create(*device, {"test_res.dll", 9002}, kCompiledEffectBytes));
  EXPECT_TRUE(EffectLibrary::Create(*device, kTintKey, kCompiledEffectBytes));
}

TEST_F(EffectTest, ABrokenShaderGivesNoEffectAndTheCompilerMessage) {
  EffectDescription broken;
  // One technique named Main, with one pass whose shader source does not compile; the error text
  // has to name the technique.
  broken.techniques.push_back({"Main", {{"void main() { this is not glsl; }", {}, {}}}});
  std::string error;
  EXPECT_FALSE(EffectLibrary::CreateFromDescription(*device, broken, &error));
  EXPECT_NE(error.find("Main"), std::string::npos) << error;
}

TEST_F(EffectTest, LostDeviceDropsRenderTargetParametersSoTheDeviceCanBeReset) {
  TexturePtr target;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  effect->SetTexture("Texture", target);
  // The test's own reference is gone, yet Reset below is still refused because the effect's
  // texture parameter holds the render target.
  target.reset();
  device->SimulateDeviceLoss(1);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), D3DERR_INVALIDCALL);
  // OnLostDevice lets go of that parameter, after which Reset succeeds; OnResetDevice follows the
  // successful Reset.
  effect->OnLostDevice();
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), D3D_OK);
  effect->OnResetDevice();
}

}  // namespace
}  // namespace gk::gfx::testing
