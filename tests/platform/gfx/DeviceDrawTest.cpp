// Drawing on the headless device, checked on the pixels read back.
#include <cstring>

#include "platform/gfx/RenderFixture.h"
#include "platform/math/Matrix.h"

namespace gk::gfx::testing {
namespace {

// ARGB words with alpha in the top byte, then red, green and blue. Untouched pixels of the target
// are expected to read as kBlack in the checks below.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

// ---- clear ----------------------------------------------------------------------------------------------

class ClearTest : public RenderTest, public ::testing::WithParamInterface<uint32_t> {};

// Clears to each parameter colour and reads the four corners of the 64x64 target plus one inner
// pixel. Zero and half alpha values are in the list, so the alpha byte must be stored as given.
TEST_P(ClearTest, FillsTheWholeTargetWithTheColour) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, GetParam(), 1.0f, 0);
  const Pixels pixels = device->ReadBackBuffer();
  for (auto [x, y] : {std::pair{0u, 0u}, {63u, 0u}, {0u, 63u}, {63u, 63u}, {31u, 17u}}) {
    EXPECT_EQ(pixels.At(x, y), GetParam()) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, ClearTest,
                         ::testing::Values(0xFFF00FFFu, 0xFF000000u, 0x00000000u, 0x8000FF00u, 0xFF123456u));

TEST_F(RenderTest, ClearOfARectangleLeavesTheRestAlone) {
  // Right and bottom are exclusive, so the red area is x 4..11 and y 8..9.
  const Rect rect{4, 8, 12, 10};  // rows 8 and 9 from the top
  device->Clear(1, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0);
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(4, 8), kRed);
  EXPECT_EQ(pixels.At(11, 9), kRed);
  // One pixel past each edge must stay black: left x 3, top y 7, right x 12, bottom y 10.
  EXPECT_EQ(pixels.At(3, 8), kBlack);
  EXPECT_EQ(pixels.At(4, 7), kBlack);
  EXPECT_EQ(pixels.At(12, 9), kBlack);
  EXPECT_EQ(pixels.At(4, 10), kBlack);
}

TEST_F(RenderTest, ScissorKeepsDrawsAndClearsToItsRectangleWhileItIsOn) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // The scissor covers x 10..29 and y 20..24. Once it is enabled, the full clear paints blue only
  // there.
  device->SetScissorRect(Rect{10, 20, 30, 25});
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  const Rect overlapping{0, 0, 12, 64};  // a clear of a rectangle keeps to both
  // This rectangle is intersected with the scissor, so only x 10..11 of the scissor rows turn red.
  device->Clear(1, &overlapping, D3DCLEAR_TARGET, kRed, 1.0f, 0);
  // The green quad starts at x 25, so it shows only at x 25..29 inside the scissor.
  DrawRhwQuad(*device, RhwQuad(25, 0, 64, 64, kGreen));
  const Pixels scissored = device->ReadBackBuffer();
  SavePng(scissored, "scissor");
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
      // Later operations win. Red covers x < 12, green covers x >= 25, and blue is left between
      // them, e.g. (20,22) is blue.
      const uint32_t want = !inside ? kBlack : x < 12 ? kRed : x >= 25 ? kGreen : kBlue;
      ASSERT_EQ(scissored.At(x, y), want) << x << "," << y;
    }
  }
  uint32_t on = 0;
  ASSERT_EQ(device->GetRenderState(D3DRS_SCISSORTESTENABLE, &on), D3D_OK);
  EXPECT_EQ(on, 1u);
  // Off again: the whole target. A rectangle partly outside the target is clipped to it.
  device->SetScissorRect(Rect{-5, 60, 100, 200});
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
  DrawRhwQuad(*device, RhwQuad(0, 0, 64, 64, kGreen));
  EXPECT_EQ(device->ReadBackBuffer().At(0, 0), kGreen);
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  // Clipped to the 64x64 target, the scissor covers rows 60..63 across every column. Those rows
  // turn red and row 59 keeps the green.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
  const Pixels clipped = device->ReadBackBuffer();
  EXPECT_EQ(clipped.At(0, 63), kRed);
  EXPECT_EQ(clipped.At(63, 60), kRed);
  EXPECT_EQ(clipped.At(0, 59), kGreen);
}

// ---- pre-transformed vertices -----------------------------------------------------------------------------

// Corners with the -0.5 convention and on whole pixels both cover pixels x0..x1-1, y0..y1-1.
class PreTransformedCoverageTest : public RenderTest, public ::testing::WithParamInterface<float> {};

// Counts wrong pixels instead of asserting each one, so a failure reports one total. Only RGB is
// compared, since the mask drops alpha.
TEST_P(PreTransformedCoverageTest, QuadCoversExactlyThePixelsItNames) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  DrawRhwQuad(*device, RhwQuad(10, 20, 30, 25, kGreen, GetParam()));
  const Pixels pixels = device->ReadBackBuffer();
  // The offset times ten names the file, e.g. -0.5 gives "pretransformed_coverage_-5" and 0 gives
  // "..._0".
  SavePng(pixels, "pretransformed_coverage_" + std::to_string(int(GetParam() * 10)));
  int wrong = 0;
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 20 && y < 25;
      if ((pixels.At(x, y) & 0xFFFFFF) != (inside ? 0x00FF00u : 0u)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, PreTransformedCoverageTest, ::testing::Values(-0.5f, 0.0f));

TEST_F(RenderTest, PreTransformedTexelsLandOneToOneWithTheTopLeftTexelTopLeft) {
  std::vector<uint32_t> texels(16);
  // Every texel differs, e.g. i = 1 gives ARGB (255, 16, 239, 8), so a shift of one texel changes
  // the colour read.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = ColorArgb(255, i * 16, 255 - i * 16, i * 8);
  auto texture = MakeTexture(*device, 4, 4, texels);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Linear filtering is chosen on purpose. When pixels map one-to-one, each pixel samples a texel
  // centre and gets that texel's colour. A half-texel shift would mix neighbours and fail
  // ColorNear.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  DrawRhwQuad(*device, RhwQuad(8, 8, 12, 12, 0xFFFFFFFF));
  const Pixels pixels = device->ReadBackBuffer();
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_TRUE(ColorNear(pixels.At(8 + x, 8 + y), texels[y * 4 + x])) << x << "," << y;
  }
}

// ---- culling ----------------------------------------------------------------------------------------------

struct CullCase {
  // mode is the D3DRS_CULLMODE value. The two flags say whether the clockwise red triangle and the
  // counter-clockwise blue one should remain visible.
  uint32_t mode;
  bool clockwiseDrawn, counterClockwiseDrawn;
};

class CullTest : public RenderTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, CullsTheWindingAsSeenOnTheScreen) {
  device->SetRenderState(D3DRS_CULLMODE, GetParam().mode);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Clockwise on the screen (y downwards) in the top-left, counter-clockwise in the bottom-right.
  const std::vector<RhwColorTexVertex> triangles = {{0, 0, 0, 1, kRed, 0, 0},    {30, 0, 0, 1, kRed, 0, 0},
                                                    {0, 30, 0, 1, kRed, 0, 0},   {63, 63, 0, 1, kBlue, 0, 0},
                                                    {63, 33, 0, 1, kBlue, 0, 0}, {33, 63, 0, 1, kBlue, 0, 0}};
  auto buffer = MakeVertices(*device, kRhwColorTex, triangles);
  device->SetFVF(kRhwColorTex);
  device->SetStreamSource(0, buffer, 0, sizeof(RhwColorTexVertex));
  // Two triangles are taken from the six vertices as a plain list.
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  const Pixels pixels = device->ReadBackBuffer();
  // Comparing with the flag checks both that a triangle appears when expected and that it is gone
  // when culled.
  EXPECT_EQ(pixels.At(5, 5) == kRed, GetParam().clockwiseDrawn);
  EXPECT_EQ(pixels.At(58, 58) == kBlue, GetParam().counterClockwiseDrawn);
}

// With y downwards, D3DCULL_CW removes the red top-left triangle and D3DCULL_CCW removes the blue
// bottom-right one.
INSTANTIATE_TEST_SUITE_P(Modes, CullTest,
                         ::testing::Values(CullCase{D3DCULL_NONE, true, true},
                                           CullCase{D3DCULL_CW, false, true},
                                           CullCase{D3DCULL_CCW, true, false}));

// ---- blending ---------------------------------------------------------------------------------------------

struct BlendCase {
  // Source and destination factors as D3DBLEND values.
  uint32_t src, dest;
};

// Factor f of a blend for one channel: s, d are the source and destination colours (0..1).
float Factor(uint32_t blend, int channel, const float s[4], const float d[4]) {
  // Channel is 0..3 for red, green, blue and alpha, so index 3 gives the alpha factors.
  switch (blend) {
    case D3DBLEND_ZERO:
      return 0;
    case D3DBLEND_ONE:
      return 1;
    case D3DBLEND_SRCCOLOR:
      return s[channel];
    case D3DBLEND_INVSRCCOLOR:
      return 1 - s[channel];
    case D3DBLEND_SRCALPHA:
      return s[3];
    case D3DBLEND_INVSRCALPHA:
      return 1 - s[3];
    case D3DBLEND_DESTALPHA:
      return d[3];
    case D3DBLEND_INVDESTALPHA:
      return 1 - d[3];
    case D3DBLEND_DESTCOLOR:
      return d[channel];
    case D3DBLEND_INVDESTCOLOR:
      return 1 - d[channel];
  }
  // -1 marks a factor that has no case here.
  return -1;
}

class BlendTest : public RenderTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, CombinesSourceAndDestinationByTheFactors) {
  // d and s split these words into red, green, blue and alpha scaled to 0..1. For example,
  // destination 0x60204080 gives red 0x20, green 0x40, blue 0x80 and alpha 0x60.
  const uint32_t destination = 0x60204080, source = 0xA0C06010;
  const float d[4] = {0x20 / 255.f, 0x40 / 255.f, 0x80 / 255.f, 0x60 / 255.f};
  const float s[4] = {0xC0 / 255.f, 0x60 / 255.f, 0x10 / 255.f, 0xA0 / 255.f};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, destination, 1.0f, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, GetParam().src), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, GetParam().dest), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  DrawRhwQuad(*device, RhwQuad(0, 0, 64, 64, source));
  uint32_t expected = 0;
  // These shifts put red, green, blue and alpha back at bits 16, 8, 0 and 24.
  const int shifts[4] = {16, 8, 0, 24};
  for (int c = 0; c < 4; ++c) {
    // Worked red channel for SRCALPHA/INVSRCALPHA: 0.753 * 0.627 + 0.125 * 0.373 = 0.519. That
    // becomes 0.519 * 255 + 0.5 = 132.9, truncated to 0x84.
    const float value = s[c] * Factor(GetParam().src, c, s, d) + d[c] * Factor(GetParam().dest, c, s, d);
    // The clamp is needed because sums can pass 1. With ONE/ONE, alpha is 0xA0 + 0x60 = 256/255,
    // which clamps to 0xFF.
    expected |= uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f) << shifts[c];
  }
  // ColorNear allows for rounding differences between the device and this float computation.
  EXPECT_TRUE(ColorNear(device->ReadBackBuffer().At(20, 20), expected));
}

std::vector<BlendCase> AllBlendCases() {
  std::vector<BlendCase> cases;
  // Each factor is tried as the source term with destination ZERO and as the destination term with
  // source ONE, so each term is checked in isolation. The loop relies on the factor constants
  // being consecutive from ZERO to INVDESTCOLOR.
  for (uint32_t f = D3DBLEND_ZERO; f <= D3DBLEND_INVDESTCOLOR; ++f) {
    cases.push_back({f, D3DBLEND_ZERO});
    cases.push_back({D3DBLEND_ONE, f});
  }
  // The usual alpha blend, where both terms are non-zero.
  cases.push_back({D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Factors, BlendTest, ::testing::ValuesIn(AllBlendCases()));

struct SeparateAlphaCase {
  // src and dest blend the colour channels. srcAlpha and destAlpha blend alpha, but only while
  // separate is set.
  uint32_t src, dest, srcAlpha, destAlpha;
  bool separate;
};

class SeparateAlphaBlendTest : public RenderTest, public ::testing::WithParamInterface<SeparateAlphaCase> {};

TEST_P(SeparateAlphaBlendTest, AlphaBlendsByItsOwnFactorsOnlyWhileSeparate) {
  const SeparateAlphaCase& p = GetParam();
  const uint32_t destination = 0x60204080, source = 0xA0C06010;
  const float d[4] = {0x20 / 255.f, 0x40 / 255.f, 0x80 / 255.f, 0x60 / 255.f};
  const float s[4] = {0xC0 / 255.f, 0x60 / 255.f, 0x10 / 255.f, 0xA0 / 255.f};
  device->Clear(0, nullptr, D3DCLEAR_TARGET, destination, 1.0f, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, p.src);
  device->SetRenderState(D3DRS_DESTBLEND, p.dest);
  ASSERT_EQ(device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, p.separate), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLENDALPHA, p.srcAlpha), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLENDALPHA, p.destAlpha), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  DrawRhwQuad(*device, RhwQuad(0, 0, 64, 64, source));
  uint32_t expected = 0;
  const int shifts[4] = {16, 8, 0, 24};
  for (int c = 0; c < 4; ++c) {
    // Only the alpha channel switches to its own factors, and only when separate is on. Otherwise
    // alpha uses the colour factors like the other channels.
    const bool own = c == 3 && p.separate;
    const float value =
        s[c] * Factor(own ? p.srcAlpha : p.src, c, s, d) + d[c] * Factor(own ? p.destAlpha : p.dest, c, s, d);
    // For the first case, alpha is 0.627 * 1 + 0.376 * (1 - 0.627) = 0.768, which gives 0xC4. The
    // second case keeps the destination's 0x60.
    expected |= uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f) << shifts[c];
  }
  EXPECT_TRUE(ColorNear(device->ReadBackBuffer().At(20, 20), expected));
}

// Premultiplied layers: over (coverage grows) and added (coverage stays); the alpha factors are ignored
// while the state is off; a colour-only blend with alpha kept.
INSTANTIATE_TEST_SUITE_P(
    Factors, SeparateAlphaBlendTest,
    ::testing::Values(
        SeparateAlphaCase{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, true},
        SeparateAlphaCase{D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE, true},
        SeparateAlphaCase{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, false},
        SeparateAlphaCase{D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLEND_ONE, true}));

// Reads the three states before anything sets them and expects off, ONE and ZERO.
TEST_F(RenderTest, SeparateAlphaStatesStartAsDirect3DAndRefuseUnknownFactors) {
  uint32_t on = 1, src = 0, dest = 0;
  ASSERT_EQ(device->GetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, &on), D3D_OK);
  ASSERT_EQ(device->GetRenderState(D3DRS_SRCBLENDALPHA, &src), D3D_OK);
  ASSERT_EQ(device->GetRenderState(D3DRS_DESTBLENDALPHA, &dest), D3D_OK);
  EXPECT_EQ(on, 0u);
  EXPECT_EQ(src, uint32_t{D3DBLEND_ONE});
  EXPECT_EQ(dest, uint32_t{D3DBLEND_ZERO});
  // 0 and 99 are not blend factors, so both sets must be refused.
  EXPECT_EQ(device->SetRenderState(D3DRS_SRCBLENDALPHA, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetRenderState(D3DRS_DESTBLENDALPHA, 99), D3DERR_INVALIDCALL);
  // Re-reads after the refused 99 to show the refusal did not overwrite the stored ZERO.
  ASSERT_EQ(device->GetRenderState(D3DRS_DESTBLENDALPHA, &dest), D3D_OK);
  EXPECT_EQ(dest, uint32_t{D3DBLEND_ZERO}) << "a refused value leaves the state as it was";
}

TEST_F(RenderTest, WithoutBlendingTheSourceReplacesTheDestination) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  // If blending were applied, a ZERO source factor would drop the red. The exact 0x40FF0000 read
  // back shows the source replaced the destination.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);  // ignored while blending is off
  // Alpha is taken from the diffuse colour, so the quad's 0x40 alpha is what must reach the
  // target.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  DrawRhwQuad(*device, RhwQuad(0, 0, 64, 64, 0x40FF0000));
  EXPECT_EQ(device->ReadBackBuffer().At(20, 20), 0x40FF0000u);
}

// ---- texture stages ---------------------------------------------------------------------------------------

struct StageCase {
  const char* name;
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  uint32_t expected;
  // DISABLE by default, so stage 1 passes stage 0's result through unchanged unless a case sets an
  // operation.
  uint32_t stage1ColorOp = D3DTOP_DISABLE;  // stage 1: op(current, texture factor)
};

// Distinct texel, diffuse and factor words, so each case's result shows which inputs were
// combined.
constexpr uint32_t kTexel = 0x80FF8000, kDiffuse = 0xC0808040, kFactor = 0x40408080;

class StageTest : public RenderTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageTest, ComputesTheStageResult) {
  const StageCase& c = GetParam();
  // A 1x1 texture makes every pixel sample the same texel, so one pixel stands for the whole quad.
  auto texture = MakeTexture(*device, 1, 1, {kTexel});
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
  // Stage 1 is configured in every case, with arguments current and texture factor. Only its
  // colour op varies, and its alpha passes current through.
  device->SetTextureStageState(1, D3DTSS_COLOROP, c.stage1ColorOp);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  DrawRhwQuad(*device, RhwQuad(0, 0, 64, 64, kDiffuse));
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_TRUE(ColorNear(pixels.At(32, 32), c.expected)) << c.name;
}

// Expected values per channel. Modulate: 0x80 * 0xC0 / 255 = 0x60, 0xFF * 0x80 → 0x80, 0x80 * 0x80
// → 0x40, 0 → 0, giving 0x60804000. Complement: each RGB byte of kTexel goes to 0xFF minus itself,
// so FF,80,00 becomes 00,7F,FF. Alpha replicate copies 0x80 into RGB. Stage 1 modulate: FF,80,00
// times 40,80,80 gives 40,40,00.
INSTANTIATE_TEST_SUITE_P(
    Operations, StageTest,
    ::testing::Values(StageCase{"texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                                D3DTA_TEXTURE, D3DTA_DIFFUSE, kTexel},
                      StageCase{"diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
                                D3DTA_TEXTURE, D3DTA_DIFFUSE, kDiffuse},
                      StageCase{"texture x diffuse", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x60804000},
                      StageCase{"current is diffuse on stage 0", D3DTOP_SELECTARG1, D3DTA_CURRENT,
                                D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, kDiffuse},
                      StageCase{"texture factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE,
                                D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE, kFactor},
                      StageCase{"colour texture, alpha texture x factor", D3DTOP_SELECTARG1, D3DTA_TEXTURE,
                                D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, 0x20FF8000},
                      StageCase{"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT,
                                D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80007FFF},
                      StageCase{"alpha replicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE,
                                D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80808080},
                      StageCase{"stage 0 disabled gives diffuse", D3DTOP_DISABLE, D3DTA_TEXTURE,
                                D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, kDiffuse},
                      StageCase{"stage 1 modulates current by the factor", D3DTOP_SELECTARG1, D3DTA_TEXTURE,
                                D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80404000,
                                D3DTOP_MODULATE}),
    [](const auto& info) {
      // Test parameter names may hold only letters, digits and underscores. Every other character
      // becomes '_', e.g. "texture x diffuse" becomes "texture_x_diffuse".
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(RenderTest, UnknownStageOperationIsRefusedAndLeavesTheStateAsItWas) {
  // Value 7 must be refused. The read-back must still be MODULATE, the op stage 0 holds before any
  // set.
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, 7 /* add-signed */), D3DERR_INVALIDCALL);
  uint32_t op = 0;
  device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, uint32_t(D3DTOP_MODULATE));
}

// ---- addressing and filtering
// ------------------------------------------------------------------------------

struct AddressCase {
  uint32_t mode;
  // mode is a D3DTADDRESS value. pattern is the colour expected at each of the 8 pixels in row 1.
  const char* pattern;  // R or G for each of 8 pixels over u from 0 to 2
};

class AddressTest : public RenderTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, RepeatsTheTextureOutsideZeroToOneAsTheModeSays) {
  auto texture = MakeTexture(*device, 2, 1, {kRed, kGreen});
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, GetParam().mode);
  auto quad = RhwQuad(0, 0, 8, 4, 0xFFFFFFFF);
  // Raising u to 2 at these two vertices spreads u over 0..2 across 8 pixels. Each of the 2 texels
  // then spans two pixels per repeat.
  quad[2].u = quad[3].u = 2.0f;
  DrawRhwQuad(*device, quad);
  const Pixels pixels = device->ReadBackBuffer();
  std::string seen;
  for (uint32_t x = 0; x < 8; ++x)
    seen += pixels.At(x, 1) == kRed ? 'R' : pixels.At(x, 1) == kGreen ? 'G' : '?';
  EXPECT_EQ(seen, GetParam().pattern);
}

// Wrap repeats R,G; mirror flips the second copy to G,R; clamp holds the last texel, G, beyond u =
// 1.
INSTANTIATE_TEST_SUITE_P(Modes, AddressTest,
                         ::testing::Values(AddressCase{D3DTADDRESS_WRAP, "RRGGRRGG"},
                                           AddressCase{D3DTADDRESS_MIRROR, "RRGGGGRR"},
                                           AddressCase{D3DTADDRESS_CLAMP, "RRGGGGGG"}));

TEST_F(RenderTest, LinearFilteringBlendsNeighbouringTexelsAndPointDoesNot) {
  auto texture = MakeTexture(*device, 2, 1, {kBlack, 0xFFFFFFFF});
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  // Row 0 is drawn before any filter is set and expects a hard black-to-white step. Row 1 is drawn
  // after linear filtering is enabled.
  DrawRhwQuad(*device, RhwQuad(0, 0, 8, 1, 0xFFFFFFFF));
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  DrawRhwQuad(*device, RhwQuad(0, 1, 8, 2, 0xFFFFFFFF));
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(3, 0), kBlack);
  EXPECT_EQ(pixels.At(4, 0), 0xFFFFFFFFu);
  // If pixel 4 samples at u = 4.5/8 = 0.5625, it falls 0.625 of the way from the black texel to
  // the white one, about 0x9F. The bounds accept any clear mix.
  const uint32_t blended = pixels.At(4, 1) & 0xFF;
  EXPECT_GT(blended, 0x20u);
  EXPECT_LT(blended, 0xE0u);
}

// ---- transforms
// ---------------------------------------------------------------------------------------------

class TransformedDrawTest : public RenderTest {
 protected:
  // The scene's projection: target pixels, y downwards, z in [-5000, 5000].
  void SetPixelProjection(uint32_t width, uint32_t height) {
    // The projection has top 0 and bottom height, so y grows downwards in pixels. The view has the
    // camera at z = -1 looking at the origin along +z with y up, which leaves x and y unchanged.
    device->SetTransform(D3DTS_PROJECTION,
                         MatrixOrthoOffCenterLH(0, float(width), float(height), 0, -5000.0f, 5000.0f));
    device->SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  }
  void DrawPctQuad(float x0, float y0, float x1, float y1, uint32_t color = 0xFFFFFFFF) {
    // Strip order is bottom-left, top-left, bottom-right, top-right. v is 0 at y0, so the
    // texture's first row is on top.
    const std::vector<PctVertex> quad = {{x0, y1, 0, color, 0, 1},
                                         {x0, y0, 0, color, 0, 0},
                                         {x1, y1, 0, color, 1, 1},
                                         {x1, y0, 0, color, 1, 0}};
    auto buffer = MakeVertices(*device, kPct, quad);
    device->SetFVF(kPct);
    device->SetStreamSource(0, buffer, 0, sizeof(PctVertex));
    // An ASSERT here only returns from this helper, so the calling test goes on to read back
    // pixels.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  }
};

TEST_F(TransformedDrawTest, PicturePixelLandsOnTheSameScreenPixelEvenWithLinearFiltering) {
  std::vector<uint32_t> texels(64 * 64);
  for (uint32_t i = 0; i < texels.size(); ++i)
    texels[i] = ColorArgb(255, (i * 37) & 0xFF, (i * 91) & 0xFF, i >> 4);
  auto texture = MakeTexture(*device, 64, 64, texels);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  SetPixelProjection(64, 64);
  DrawPctQuad(0, 0, 64, 64);
  const Pixels pixels = device->ReadBackBuffer();
  SavePng(pixels, "transformed_picture");
  int wrong = 0;
  for (uint32_t y = 0; y < 64; ++y) {
    // Each pixel must equal its own texel within ColorNear's tolerance argument 1, even though
    // linear filtering is on.
    for (uint32_t x = 0; x < 64; ++x) wrong += !ColorNear(pixels.At(x, y), texels[y * 64 + x], 1);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(TransformedDrawTest, WorldViewProjectionApplyInRowVectorOrder) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  SetPixelProjection(64, 64);
  // Scale first, then move: the unit quad becomes pixels 40..50 x 10..20.
  device->SetTransform(D3DTS_WORLD, MatrixScaling(10, 10, 1) * MatrixTranslation(40, 10, 0));
  DrawPctQuad(0, 0, 1, 1, kGreen);
  const Pixels pixels = device->ReadBackBuffer();
  // Green covers x 40..49 and y 10..19; the pixels just past each edge stay black.
  EXPECT_EQ(pixels.At(40, 10), kGreen);
  EXPECT_EQ(pixels.At(49, 19), kGreen);
  EXPECT_EQ(pixels.At(50, 15), kBlack);
  EXPECT_EQ(pixels.At(45, 20), kBlack);
  EXPECT_EQ(pixels.At(39, 15), kBlack);
}

TEST_F(TransformedDrawTest, TextureTransformMovesTwoDimensionalCoordinatesByTheThirdRow) {
  auto texture = MakeTexture(*device, 2, 1, {kRed, kGreen});
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  Matrix shift;
  // For two-component coordinates taken as (u, v, 1), the third row acts as the translation, so
  // this adds 0.5 to u.
  shift.m[2][0] = 0.5f;
  device->SetTransform(D3DTS_TEXTURE0, shift);
  SetPixelProjection(64, 64);
  DrawPctQuad(0, 0, 64, 64);
  const Pixels pixels = device->ReadBackBuffer();
  // Pixel 8 has u about 0.13 + 0.5 = 0.63, giving texel 1 (green). Pixel 40 has about 0.63 + 0.5 =
  // 1.13, which wraps to 0.13 and gives texel 0 (red).
  EXPECT_EQ(pixels.At(8, 8), kGreen);
  EXPECT_EQ(pixels.At(40, 8), kRed);
}

TEST_F(RenderTest, DepthTestKeepsTheNearerSurface) {
  device->SetRenderState(D3DRS_ZENABLE, 1);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  auto near = RhwQuad(0, 0, 32, 64, kRed);
  for (auto& v : near) v.z = 0.2f;
  auto far = RhwQuad(0, 0, 64, 64, kGreen);
  for (auto& v : far) v.z = 0.8f;
  // The near quad is drawn first. The far green quad then fails the depth test over x 0..31 and
  // shows only at x 32..63.
  DrawRhwQuad(*device, near);
  DrawRhwQuad(*device, far);
  Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(10, 10), kRed);
  EXPECT_EQ(pixels.At(50, 10), kGreen);
  // With depth testing off, the far quad overwrites the red regardless of depth.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  DrawRhwQuad(*device, far);
  EXPECT_EQ(device->ReadBackBuffer().At(10, 10), kGreen);
}

// ---- bump-environment mapping -----------------------------------------------------------------------------

TEST_F(RenderTest, BumpEnvironmentMapOffsetsTheNextStageCoordinates) {
  Caps caps;
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  // Bump mapping and the V8U8 format must be reported as supported before they are used.
  EXPECT_TRUE(caps.textureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
  EXPECT_TRUE(device->SupportsTextureFormat(D3DFMT_V8U8));

  TexturePtr bump;
  ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
  LockedRect locked;
  ASSERT_EQ(bump->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // The second byte is dv; both bytes are signed.
  static_cast<int8_t*>(locked.bits)[0] = 127;  // du = 1
  static_cast<int8_t*>(locked.bits)[1] = 0;    // dv = 0
  bump->UnlockRect(0);
  auto colours = MakeTexture(*device, 2, 1, {kRed, kGreen});

  device->SetTexture(0, bump);
  device->SetTexture(1, colours);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  // Bump matrix entries are passed as the bit pattern of a float in a uint32_t. memcpy copies the
  // bits without changing the value. With entry 00 at 0.5, du of about 1 moves u by about 0.5.
  const float half = 0.5f, zero = 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &half, 4);
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, bits);
  std::memcpy(&bits, &zero, 4);
  device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, bits);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // Stage 1 reads texture coordinate set 0, the quad's only set, and the bump offset is added to
  // it.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  DrawRhwQuad(*device, RhwQuad(0, 0, 64, 64, 0xFFFFFFFF));
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(8, 8), kGreen);  // u 0.13 + 0.5
  EXPECT_EQ(pixels.At(56, 8), kRed);   // u 0.88 + 0.5 wraps
}

// ---- buffers, indices and refused draws
// ----------------------------------------------------------------------

TEST_F(RenderTest, IndexedSpritesDrawFromTheBaseVertex) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  std::vector<RhwColorTexVertex> vertices = RhwQuad(0, 0, 8, 8, kRed);
  for (const auto& v : RhwQuad(16, 16, 24, 24, kGreen)) vertices.push_back(v);
  auto buffer = MakeVertices(*device, kRhwColorTex, vertices);
  IndexBufferPtr indices;
  // 12 bytes holds the six 16-bit indices below.
  ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
  const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, quad, sizeof quad);
  indices->Unlock();
  device->SetFVF(kRhwColorTex);
  device->SetStreamSource(0, buffer, 0, sizeof(RhwColorTexVertex));
  device->SetIndices(indices);
  // The base vertex of 4 shifts indices 0..3 onto vertices 4..7, the green quad. The red quad at
  // vertices 0..3 is never drawn, so (4,4) stays black.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
  const Pixels pixels = device->ReadBackBuffer();
  EXPECT_EQ(pixels.At(4, 4), kBlack);
  EXPECT_EQ(pixels.At(20, 20), kGreen);
}

TEST_F(RenderTest, DrawsReachingOutsideTheBuffersAreRefused) {
  auto buffer = MakeVertices(*device, kRhwColorTex, RhwQuad(0, 0, 8, 8, kRed));
  device->SetFVF(kRhwColorTex);
  device->SetStreamSource(0, buffer, 0, sizeof(RhwColorTexVertex));
  // The buffer holds 4 vertices. A strip of 3 triangles needs 5 and a list of 2 needs 6, so both
  // draws are refused.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 3), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);

  IndexBufferPtr indices;
  // 6 bytes holds three 16-bit indices.
  ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
  const uint16_t beyond[3] = {0, 1, 4};  // vertex 4 does not exist
  std::memcpy(data, beyond, sizeof beyond);
  indices->Unlock();
  device->SetIndices(indices);
  // The first draw reads index 4, which is past the 4 vertices. The second starts at index 1 and
  // needs indices 1..3, but the buffer holds only three indices, so both are refused.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 1), D3DERR_INVALIDCALL);

  void* locked = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &locked, 0), D3D_OK);
  // A draw from a vertex buffer that is still locked is refused. The same draw succeeds once the
  // buffer is unlocked.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
  buffer->Unlock();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(device->ReadBackBuffer().At(4, 4), kRed);
}

TEST_F(RenderTest, UnchangedStateIsNotSentToGlAgain) {
  auto texture = MakeTexture(*device, 1, 1, {kRed});
  auto buffer = MakeVertices(*device, kRhwColorTex, RhwQuad(0, 0, 8, 8, kRed));
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetFVF(kRhwColorTex);
  device->SetStreamSource(0, buffer, 0, sizeof(RhwColorTexVertex));
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // GlStateChangeCount is sampled after the first draw. Setting equal values must leave it
  // unchanged, and a real change must raise it by the next draw.
  const uint64_t afterFirst = device->GlStateChangeCount();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);  // same values again
  device->SetTexture(0, texture);
  // The count is expected to stay the same, so WRAP has to match the sampler's current address
  // mode.
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(device->GlStateChangeCount(), afterFirst);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_GT(device->GlStateChangeCount(), afterFirst);
}

}  // namespace
}  // namespace gk::gfx::testing
