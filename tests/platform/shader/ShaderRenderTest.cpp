// Translated shaders drawn on the headless device's GL context, each instruction family checked on the
// pixels against values worked out here on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/gfx/shader/ShaderBytecode.h"
#include "platform/image/Image.h"
#include "platform/shader/ShaderRig.h"

namespace gk::gfx::shader::testing {
namespace {

// The vertex shader most cases draw with: the quad's corners, its texture coordinates in oT0, its colour in
// oD0, and three vertex constants as the constant texture coordinates oT1..oT3 (for the 1.x texture
// instructions).
constexpr const char* kPassVs = R"(vs_2_0
dcl_position v0
dcl_texcoord v1
dcl_color v2
mov oPos, v0
mov oT0, v1
mov oD0, v2
mov oT1, c0
mov oT2, c1
mov oT3, c2
)";

// A 2 x 2 texture: red, green / blue, white at half alpha.
const std::vector<uint32_t> kQuadTexels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF};
// The four texels of kQuadTexels as floats in the same order, for the CPU side; the last alpha is
// 128/255.
const Vec4 kTexel[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 128.0f / 255}};
// Nearest-texel lookup with wrapping: floor drops the whole part, so u = 1.25 acts as 0.25. Then
// row * 2 + column picks the texel; u = 0.7, v = 0.2 gives index 1, green. Exactly 0.5 falls in
// the second column or row.
Vec4 QuadTexel(float u, float v) {
  u -= std::floor(u);
  v -= std::floor(v);
  return kTexel[(v < 0.5f ? 0 : 2) + (u < 0.5f ? 0 : 1)];
}
// The mean of the four texels in each component, which the mip cases expect from the 2 x 2
// texture's 1 x 1 level; alpha is (3 + 128/255) / 4.
Vec4 QuadAverage() {
  Vec4 sum{};
  for (const Vec4& t : kTexel) {
    for (int c = 0; c < 4; ++c) sum[c] += t[c] / 4;
  }
  return sum;
}
// One texel a cube face: +X, -X, +Y, -Y, +Z, -Z.
constexpr std::array<uint32_t, 6> kCubeFaces = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000,
                                                0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00};
// The float colours of kCubeFaces, in the same face order.
const Vec4 kCubeColours[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                              {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};

// Saturation of each component to [0, 1], for the 1.x pixel results.
Vec4 Clamp01(Vec4 v) {
  for (float& c : v) c = std::fmin(std::fmax(c, 0.0f), 1.0f);
  return v;
}

struct Case {
  const char* name;
  const char* vs;  // null: kPassVs
  const char* ps;
  // May be null; fills the rig's textures and the draw's inputs before Run.
  std::function<void(ShaderRig&, ShaderRig::Draw&)> setup;
  // x and y are pixel indices, for cases whose result depends on the pixel rather than the
  // coordinate.
  std::function<Vec4(float u, float v, int x, int y)> expect;  // u, v: the texture coordinates of the pixel
  // Relative: the check scales it by max(1, |expected|).
  float tolerance = 1e-4f;
};

// Each case becomes its own test named after `name`, so names must be unique and usable as gtest
// names.
const Case kCases[] = {
    {"SwizzlesMasksAndModifiers", nullptr, R"(ps_3_0
def c1, 0.5, -2, 4, 0.25
mov r0, c0.wzyx
add r0.xy, r0, c1
mad r1, c0, c1, -c0
mul r1.w, r1.w, c1_abs.y
sub r0.zw, r1.xxzw, r0
mov oC0, r0
)",
     [](ShaderRig&, ShaderRig::Draw& d) {
       // Only c0 comes from the draw; c1 is defined in the shader.
       d.pixelConstants = {{0, {0.1f, 0.2f, 0.3f, 0.4f}}};
     },
     [](float, float, int, int) {
       // r0 = (.4,.3,.2,.1) + (.5,-2) -> (.9,-1.7,.2,.1); r1 = c0*c1 - c0 = (-.05,-.6,.9,-.3), r1.w *= 2
       return Vec4{0.9f, -1.7f, 0.9f - 0.2f, -0.6f - 0.1f};
     }},
    {"ScalarInstructions", nullptr, R"(ps_2_0
def c1, 4, 0.25, 3.5, -1.25
rcp r0.x, c1.x
rsq r0.y, c1.y
exp r0.z, c1.z
log r0.w, c1.x
mov oC0, r0
)",
     nullptr,
     [](float, float, int, int) {
       // rcp 1/4 = 0.25, rsq 1/sqrt(0.25) = 2, exp 2^3.5, log log2(4) = 2.
       return Vec4{0.25f, 2.0f, std::exp2(3.5f), 2.0f};
     }},
    {"PowFracMinMaxAndSaturate", nullptr, R"(ps_2_0
def c1, 2, 3, -1.25, 0.75
pow r0.x, c1.x, c1.y
frc r0.y, c1.z
max r0.z, c1.z, c1.w
min_sat r0.w, -c1.z, c1.x
mov oC0, r0
)",
     nullptr,
     [](float, float, int, int) {
       // pow 2^3 = 8; frc -1.25 - floor(-1.25) = 0.75; max(-1.25, 0.75) = 0.75; min(1.25, 2) =
       // 1.25, saturated to 1.
       return Vec4{8.0f, 0.75f, 0.75f, 1.0f};
     }},
    {"DotProductsAndCompare", nullptr, R"(ps_2_0
def c1, 1, 2, 3, 4
def c2, -1, 0.5, 2, 0.5
dp3 r0.x, c1, c2
dp4 r0.y, c1, c2
dp2add r0.z, c1, c2, c1.w
cmp r0.w, c2.x, c1.x, c1.y
mov oC0, r0
)",
     nullptr,
     [](float, float, int, int) {
       // dp3 -1 + 1 + 6 = 6; dp4 adds 4 * 0.5 for 8; dp2add -1 + 1 + 4 = 4; cmp takes c1.y = 2
       // because c2.x = -1 is negative.
       return Vec4{6.0f, 8.0f, 4.0f, 2.0f};
     }},
    {"LerpNormalizeCrossSinCosAbs", nullptr, R"(ps_2_0
def c1, 0.25, 3, 4, 0
def c2, 1, 0, 0, 0
def c3, 0, 1, 0, 0
lrp r0, c1.x, c2, c3
nrm r1, c1.yzww
crs r2.xyz, c2, c3
sincos r3.xy, c1.x
abs r4, -c1
mov r5.x, r0.y
mov r5.y, r1.y
mul r5.z, r2.z, r4.z
add r5.w, r3.x, r3.y
mov oC0, r5
)",
     nullptr,
     [](float, float, int, int) {
       // lrp: 0.25 * c2 + 0.75 * c3 gives y 0.75. nrm of (3, 4, 0, 0) gives y 0.8. The cross
       // product (0, 0, 1) is scaled by |-4|. sincos writes cos to x and sin to y.
       return Vec4{0.75f, 0.8f, 4.0f, std::cos(0.25f) + std::sin(0.25f)};
     }},
    {"ArithmeticOnInterpolatedValues", nullptr, R"(ps_2_0
dcl t0
dcl v0
mad r0, t0, c0, v0
mov oC0, r0
)",
     [](ShaderRig&, ShaderRig::Draw& d) {
       d.pixelConstants = {{0, {2, -1, 0.5f, 1}}};
       d.vertexColor = {0.25f, 0.5f, 0.75f, 1};
     },
     [](float u, float v, int, int) {
       // Red and green follow the interpolated coordinate: t0.x * 2 + 0.25 and t0.y * -1 + 0.5.
       return Vec4{u * 2 + 0.25f, -v + 0.5f, 0.25f + 0.75f, 1 + 1};
     }},
    {"TextureLoad", nullptr, R"(ps_2_0
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mov oC0, r0
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 2, 2, kQuadTexels);
       // With halfPixel off, the checking loop adds half a pixel, so the expected coordinates sit
       // at pixel centres.
       d.halfPixel = false;
     },
     [](float u, float v, int, int) { return QuadTexel(u, v); }, 1e-3f},
    {"TextureLoadProjected", nullptr, R"(ps_2_0
dcl t0
dcl_2d s0
texldp r0, t0, s0
mov oC0, r0
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 2, 2, kQuadTexels);
       d.halfPixel = false;
       // The checking loop interpolates u from corner 0 to corner 1 and v from corner 0 to corner
       // 2, so here both run 0..2.
       d.texCoords = {{{0, 0, 0, 2}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 2, 0, 2}}};
     },
     // u and v run 0..2 in the quad and 0..1 after the divide (w is constant, so linear interpolation holds)
     [](float u, float v, int, int) { return QuadTexel(u / 2, v / 2); }, 1e-3f},
    {"TextureLoadBiasedToTheSmallestMip", nullptr, R"(ps_2_0
def c0, 0, 0, 0, 3
dcl t0.xy
dcl_2d s0
add r1, t0, c0
texldb r0, r1, s0
mov oC0, r0
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       // c0.w = 3 puts a bias of 3 into the coordinate's w, which texldb uses to pick the level.
       rig.Texture(0, 2, 2, kQuadTexels);
       d.halfPixel = false;
     },
     [](float, float, int, int) { return QuadAverage(); }, 3e-3f},
    {"TextureLoadAtLevelAndWithGradients", nullptr, R"(ps_3_0
def c0, 0, 0, 0, 1
def c1, 1, 0, 0, 0
def c2, 0, 1, 0, 0
def c3, 0, 0, 0, 0
dcl_texcoord0 v0.xy
dcl_2d s0
add r1, v0, c0
texldl r0, r1, s0
mov r1, v0
texldd r2, r1, s0, c1, c2
texldd r3, r1, s0, c3, c3
add r0, r0, r2
add oC0, r0, r3
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 2, 2, kQuadTexels);
       d.halfPixel = false;
     },
     [](float u, float v, int, int) {
       // level 1 twice (explicitly, and by a gradient of a whole texture), level 0 with no gradient
       Vec4 e = QuadAverage(), t = QuadTexel(u, v);
       // Two average samples plus one level-0 texel, per component.
       for (int c = 0; c < 4; ++c) e[c] = 2 * e[c] + t[c];
       return e;
     },
     6e-3f},
    {"LoopsWithTheLoopCounterAndRep", nullptr, R"(ps_3_0
defi i0, 3, 1, 2, 0
defi i1, 300, 0, 0, 0
def c1, 0, 1, 2, 0.5
dcl_texcoord0 v0.xy
mov r0, c1.x
loop aL, i0
add r0.x, r0.x, c1.y
add r0.y, r0.y, c[aL + 2].x
endloop
rep i1
add r0.z, r0.z, c1.y
endrep
if_lt v0.x, c1.w
mov r0.w, c1.y
else
mov r0.w, c1.z
endif
mov oC0, r0
)",
     [](ShaderRig&, ShaderRig::Draw& d) {
       // The 9s are never read, because only .x of each constant is used; r0.y = 0.125 + 0.25 +
       // 0.5 = 0.875.
       d.pixelConstants = {{3, {0.125f, 9, 9, 9}}, {5, {0.25f, 9, 9, 9}}, {7, {0.5f, 9, 9, 9}}};
       d.halfPixel = false;
     },
     // aL runs 1, 3, 5: c3, c5, c7; rep stops at 255 iterations whatever the count says
     [](float u, float, int, int) {
       // The if_lt compares v0.x with 0.5, so alpha is 1 left of the middle and 2 right of it.
       return Vec4{3, 0.875f, 255, u < 0.5f ? 1.0f : 2.0f};
     }},
    {"BreaksCallsAndPredicates", nullptr, R"(ps_3_0
defi i0, 10, 0, 1, 0
def c1, 0, 1, 4, 0
defb b0, true
mov r0, c1.x
mov r1, c1.x
rep i0
add r0.x, r0.x, c1.y
break_ge r0.x, c1.z
endrep
if b1
mov r0.y, c1.z
else
mov r0.y, c1.y
endif
call l0
callnz l0, b0
callnz l0, b1
setp_gt p0.xy, c2, c1.x
(p0.x) mov r0.w, c1.z
(p0.y) mov r0.w, c1.y
(!p0.y) add r0.w, r0.w, c1.y
rep i0
setp_ge p0.z, r1.x, c1.z
breakp p0.z
add r1.x, r1.x, c1.y
endrep
if p0.z
add r0.z, r0.z, r1.x
endif
mov oC0, r0
ret
label l0
add r0.z, r0.z, c1.y
ret
)",
     [](ShaderRig&, ShaderRig::Draw& d) {
       // c2 = (1, -1) makes p0.x true and p0.y false, and b1 is false, so only the first two calls
       // to l0 run.
       d.pixelConstants = {{2, {1, -1, 0, 0}}};
       d.pixelBools = {{1, false}};
     },
     [](float, float, int, int) {
       // x counts to 4 before break_ge. y is 1 since b1 is false. z gets 2 from the calls plus 4
       // from the second loop. w is 4, then (!p0.y) adds 1.
       return Vec4{4, 1, 2 + 4, 5};
     }},
    {"VertexCompareLitDst", R"(vs_2_0
dcl_position v0
def c10, 1, 2, 3, 4
def c11, 2, 2, 2, 2
def c12, 0.5, 0.25, 0, 2
mov oPos, v0
slt r0, c10, c11
sge r1, c10, c11
lit r2, c12
dst r3, c10, c11
mov r4.x, r0.x
mov r4.y, r1.y
mov r4.z, r2.z
mov r4.w, r3.y
mov oT0, r4
)",
     "ps_2_0\ndcl t0\nmov oC0, t0\n", nullptr,
     [](float, float, int, int) {
       // slt 1 < 2 gives 1. sge 2 >= 2 gives 1. lit: z = 0.25^2 = 0.0625 because x = 0.5 > 0. dst:
       // y = 2 * 2 = 4.
       return Vec4{1, 1, 0.0625f, 4};
     }},
    {"VertexMatricesAndRelativeAddressing", R"(vs_2_0
dcl_position v0
def c20, 1, 0.5, 2, 1
def c30, 2.4, 0, 0, 0
mova a0.x, c30.x
m4x4 oPos, v0, c0
m3x3 r0.xyz, c20, c4
mov r0.w, c[a0.x + 8].y
mov oT0, r0
)",
     "ps_2_0\ndcl t0\nmov oC0, t0\n",
     [](ShaderRig&, ShaderRig::Draw& d) {
       // c0..c3 are the identity for oPos, and c4..c6 are diag(1, 2, 3) for m3x3.
       d.vertexConstants = {{0, {1, 0, 0, 0}}, {1, {0, 1, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {0, 0, 0, 1}},
                            {4, {1, 0, 0, 0}}, {5, {0, 2, 0, 0}}, {6, {0, 0, 3, 0}}, {10, {0, 7, 0, 0}}};
     },
     [](float, float, int, int) {
       // m3x3 of (1, 0.5, 2) by diag(1, 2, 3) gives (1, 1, 6); mova of 2.4 gives a0.x = 2, so
       // c[10].y = 7.
       return Vec4{1, 1, 6, 7};
     }},
    {"VertexModelOneAddressAndPartialPrecision", R"(vs_1_1
dcl_position v0
def c20, 3, 8, 0.5, 2.9
mov oPos, v0
expp r0, c20.z
logp r1, c20.y
mov a0.x, c20.w
mov r2.x, r0.y
mov r2.y, r0.z
mov r2.z, r1.x
mov r2.w, c[a0.x + 8].y
mov oT0, r2
)",
     "ps_2_0\ndcl t0\nmov oC0, t0\n",
     [](ShaderRig&, ShaderRig::Draw& d) {
       d.vertexConstants = {{10, {0, 7, 0, 0}}};
     },
     [](float, float, int, int) {
       // expp of 0.5 gives fraction 0.5 and 2^0.5; logp of 8 gives exponent 3. The 7 is c10.y, so
       // a0.x from 2.9 must come out as 2 in vs_1_1.
       return Vec4{0.5f, std::sqrt(2.0f), 3, 7};
     },
     1e-3f},
    {"VertexModelThreeLoopsAndOutputs", R"(vs_3_0
dcl_position v0
dcl_texcoord v1
dcl_position o0
dcl_texcoord0 o1
dcl_texcoord3 o2.xy
defi i0, 4, 0, 1, 0
def c20, 0, 0.25, 0, 0
mov o0, v0
mov r0, c20.x
loop aL, i0
add r0.x, r0.x, c20.y
mov r0.y, c[aL + 40].x
endloop
mov o1, r0
mov o2.xy, v1
)",
     R"(ps_3_0
dcl_texcoord0 v0
dcl_texcoord3 v1.xy
add r0.xy, v0, v1
mov r0.zw, v0
mov oC0, r0
)",
     [](ShaderRig&, ShaderRig::Draw& d) {
       // Only c43 is set, the last constant the loop reads.
       d.vertexConstants = {{43, {5, 0, 0, 0}}};
     },
     [](float u, float v, int, int) {
       // aL runs 0..3: x = 4 * 0.25 = 1, and y ends at c[3 + 40].x = 5. The pixel shader then adds
       // the second output's u and v.
       return Vec4{1 + u, 5 + v, 0, 0};
     }},
    {"VertexColoursAreClampedBeforeThreeZero", R"(vs_2_0
dcl_position v0
mov oPos, v0
mov oD0, c0
)",
     "ps_2_0\ndcl v0\nmov oC0, v0\n",
     [](ShaderRig&, ShaderRig::Draw& d) {
       d.vertexConstants = {{0, {2, -1, 0.5f, 1.5f}}};
     },
     [](float, float, int, int) {
       // (2, -1, 0.5, 1.5) clamped to [0, 1] in each component.
       return Vec4{1, 0, 0.5f, 1};
     }},
    {"PixelModelOneTextureShiftAndClamp", nullptr, R"(ps_1_1
def c0, 0.5, 0.25, 1, 0.75
tex t0
mul_x2 r0.rgb, t0, c0
+mov r0.a, c0.a
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 2, 2, kQuadTexels);
       d.halfPixel = false;
     },
     [](float u, float v, int, int) {
       const Vec4 t = QuadTexel(u, v);
       // mul_x2 scales by 2 * c0.rgb = (1, 0.5, 2) and saturates; alpha comes from the co-issued
       // mov.
       return Clamp01({t[0], t[1] * 0.5f, t[2] * 2, 0.75f});
     },
     1e-3f},
    {"PixelModelOneSourceModifiersAndCnd", nullptr, R"(ps_1_1
def c0, 0.75, 0.25, 0.5, 0.6
def c1, 0.6, 0.4, 0.1, 0.9
mov r0.a, c0.a
cnd r1, r0.a, c1, c0
add r0.rgb, c0_bx2, c1_bias
add r0.rgb, r0, 1-c0
mul r0.a, r1.a, c0.a
)",
     nullptr,
     [](float, float, int, int) {
       // cnd picks c1 since r0.a = 0.6 > 0.5, so r1.a = 0.9. Then c0_bx2 + c1_bias = (0.5, -0.5,
       // 0) + (0.1, -0.1, -0.4) = (0.6, -0.6, -0.4); adding 1 - c0 gives (0.85, 0.15, 0.1), and
       // alpha is 0.9 * 0.6 = 0.54.
       return Vec4{0.85f, 0.15f, 0.1f, 0.54f};
     },
     1e-3f},
    {"CoIssuedPairReadsBeforeEitherWrites", nullptr, R"(ps_1_1
def c0, 0.25, 0.5, 0.75, 1
mov r0, c0
mov r0.rgb, c0.a
+mov r0.a, r0.b
)",
     nullptr,
     [](float, float, int, int) {
       // The co-issued alpha reads r0.b before the rgb write, so it gets 0.75 and not 1.
       return Vec4{1, 1, 1, 0.75f};
     }},
    {"PixelModelOneFourPhases", nullptr, R"(ps_1_4
def c0, 0.5, 0, 0, 0
texcrd r1.rgb, t0
texld r0, t0
phase
mad r0.rgb, r0, c0.x, r1
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 2, 2, kQuadTexels);
       d.halfPixel = false;
     },
     [](float u, float v, int, int) {
       const Vec4 t = QuadTexel(u, v);
       // texcrd copies the coordinate, so red and green add u and v to half the texel.
       return Clamp01({t[0] * 0.5f + u, t[1] * 0.5f + v, t[2] * 0.5f + 0.5f, t[3]});
     },
     1e-3f},
    {"TexKillDiscardsNegativeCoordinates", nullptr, R"(ps_1_1
texkill t0
mov r0, v0
)",
     [](ShaderRig&, ShaderRig::Draw& d) {
       d.halfPixel = false;
       // u runs from -1 to 1 across the quad, so texkill discards its left half.
       d.texCoords = {{{-1, 0, 0, 1}, {1, 0, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}}};
     },
     [](float u, float, int, int) {
       // Discarded pixels are expected to read -1 in every component.
       return u < 0 ? Vec4{-1, -1, -1, -1} : Vec4{0.25f, 0.5f, 0.75f, 1};
     }},
    {"BumpEnvironmentMap", nullptr, R"(ps_1_1
tex t0
texbem t1, t0
mov r0, t1
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 1, 1, {0xFF000080});  // du = 128/255
       rig.Texture(1, 2, 2, kQuadTexels);
       d.halfPixel = false;
       // The stage-1 matrix has 1 in its first entry and 0 elsewhere, so only du moves u.
       d.uniforms = {{"gk_bumpEnv[1]", {1, 0, 0, 0}}};
       // stage 1's coordinates come from oT1 = c0, a constant point in the top-left texel
       d.vertexConstants = {{0, {0.125f, 0.25f, 0, 1}}};
     },
     [](float, float, int, int) {  // moved into the green texel
       // u = 0.125 + 128/255 passes 0.5 into the second column; v = 0.25 stays in row 0.
       return QuadTexel(0.125f + 128.0f / 255, 0.25f);
     },
     1e-3f},
    {"TextureMatrixInstructions", nullptr, R"(ps_1_2
tex t0
texm3x3pad t1, t0
texm3x3pad t2, t0
texm3x3 t3, t0
mov r0, t3
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 1, 1, {0xFF0080FF});  // (1, 128/255, 0)
       d.vertexConstants = {{0, {0.25f, 0, 0, 0}}, {1, {0, 0.5f, 0, 0}}, {2, {0.5f, 1, 0, 0}}};
     },
     [](float, float, int, int) {
       const float g = 128.0f / 255;
       // The sample (1, g, 0) dotted with c0, c1 and c2 gives 0.25, 0.5g and 0.5 + g, and the last
       // is clamped to 1.
       return Vec4{0.25f, 0.5f * g, 0.5f + g > 1 ? 1 : 0.5f + g, 1};
     },
     1e-3f},
    {"TextureMatrixLookupAndRegisterReads", nullptr, R"(ps_1_1
tex t0
texm3x2pad t1, t0
texm3x2tex t2, t0
texreg2ar t3, t0
add r0, t2, t3
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 1, 1, {0x40FF80FF});  // (1, .5, 1, .25)
       rig.Texture(2, 2, 2, kQuadTexels);
       rig.Texture(3, 2, 2, kQuadTexels);
       d.vertexConstants = {{0, {0.2f, 0, 0, 0}}, {1, {0, 1.5f, 0, 0}}};
     },
     [](float, float, int, int) {
       // texm3x2tex: (0.2, 1.5 * 128/255) -> bottom-left; texreg2ar: (alpha, red) = (.25, 1) -> top-left
       // again
       const Vec4 a = QuadTexel(0.2f, 1.5f * 128.0f / 255), b = QuadTexel(64.0f / 255, 1.0f);
       // The two lookups are summed and each component clamped.
       return Clamp01({a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]});
     },
     1e-3f},
    {"CubeLookupsThroughTheTextureMatrix", nullptr, R"(ps_1_1
tex t0
texm3x3pad t1, t0
texm3x3pad t2, t0
texm3x3tex t3, t0
mov r0, t3
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 1, 1, {0xFF0080FF});  // (1, 128/255, 0)
       // The cube goes on stage 3, where texm3x3tex looks it up.
       rig.Cube(3, kCubeFaces);
       // (u, v, w) = (1, 0, -4 * 128/255): the -Z face
       d.vertexConstants = {{0, {1, 0, 0, 0}}, {1, {0, 0, 0, 0}}, {2, {0, -4, 0, 0}}};
     },
     [](float, float, int, int) { return kCubeColours[5]; }, 1e-3f},
    {"CubeLookupOfTheReflectedEye", nullptr, R"(ps_1_1
tex t0
texm3x3pad t1, t0
texm3x3pad t2, t0
texm3x3spec t3, t0, c0
mov r0, t3
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 1, 1, {0xFF0000FF});  // (1, 0, 0)
       rig.Cube(3, kCubeFaces);
       // N = (1, 0, -2), E = (0, 0, 1): R = 2 N (N.E) / (N.N) - E = (-0.8, 0, -0.2), the -X face
       d.vertexConstants = {{0, {1, 0, 0, 0}}, {1, {0, 0, 0, 0}}, {2, {-2, 0, 0, 0}}};
       // The pixel constant is the eye vector E.
       d.pixelConstants = {{0, {0, 0, 1, 0}}};
     },
     [](float, float, int, int) { return kCubeColours[1]; }, 1e-3f},
    {"DependentReadsOfRegisterComponents", nullptr, R"(ps_1_2
tex t0
texreg2gb t1, t0
texdp3tex t2, t0
add r0, t1, t2
)",
     [](ShaderRig& rig, ShaderRig::Draw& d) {
       rig.Texture(0, 1, 1, {0xFF60C040});  // (64, 192, 96) / 255
       rig.Texture(1, 2, 2, kQuadTexels);
       rig.Texture(2, 2, 2, kQuadTexels);
       d.vertexConstants = {{1, {1, 0, 0, 0}}};  // stage 2's coordinates: u = t0.r
     },
     [](float, float, int, int) {
       const Vec4 a = QuadTexel(192.0f / 255, 96.0f / 255), b = QuadTexel(64.0f / 255, 0);
       // texreg2gb reads at (g, b) = (192, 96) / 255, and texdp3tex at u = t0.r = 64/255, v = 0.
       return Clamp01({a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]});
     },
     1e-3f},
    {"BumpMatrixOfModelOneFour", nullptr, R"(ps_1_4
def c0, 0.25, 0.5, 0, 0
def c1, 0.5, 0.25, 0, 0
bem r1.xy, c0, c1
mov r0, r1
)",
     [](ShaderRig&, ShaderRig::Draw& d) {
       // A diagonal matrix of 1 and 2, with no cross terms.
       d.uniforms = {{"gk_bumpEnv[1]", {1, 0, 0, 2}}};
     },
     [](float, float, int, int) {
       // x = 0.25 + 1 * 0.5 = 0.75; y = 0.5 + 2 * 0.25 = 1.
       return Vec4{0.75f, 1, 0, 0};
     }},
    {"VertexTextureFetch", R"(vs_3_0
dcl_position v0
dcl_position o0
dcl_texcoord0 o1
dcl_2d s0
def c20, 0.75, 0.25, 0, 0
mov o0, v0
texldl r0, c20, s0
mov o1, r0
)",
     "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n",
     [](ShaderRig& rig, ShaderRig::Draw&) { rig.Texture(0, 2, 2, kQuadTexels); },
     [](float, float, int, int) { return kTexel[1]; }, 1e-3f},
    {"ScreenDerivatives", nullptr, R"(ps_3_0
dcl_texcoord0 v0.xy
dsx r0.x, v0.x
dsy r0.y, v0.y
dsy r0.z, -v0.x
dsx r0.w, -v0.y
mov oC0, r0
)",
     [](ShaderRig&, ShaderRig::Draw& d) { d.halfPixel = false; },
     // u grows by 1/8 a pixel rightwards, v by 1/8 a pixel downwards (row 0 is the top row)
     [](float, float, int, int) {
       // u does not change down a column and v does not change along a row, so the negated cross
       // derivatives are 0.
       return Vec4{0.125f, 0.125f, 0, 0};
     }},
    {"DirectXPixelCentres", nullptr, "ps_2_0\ndcl t0\nmov oC0, t0\n", nullptr,
     [](float, float, int x, int y) {
       // The expected values equal the loop's u and v with offset 0, one step of 1/8 per pixel.
       return Vec4{x / 8.0f, y / 8.0f, 0.5f, 1};
     }},
    {"PixelPositionAndFace", nullptr, R"(ps_3_0
dcl vPos.xy
dcl vFace
mov r0.xy, vPos
mov r0.z, vFace
mov r0.w, c0.x
mov oC0, r0
)",
     nullptr,
     [](float, float, int x, int y) {
       // vPos gives the pixel's whole coordinates, and vFace is 1 for this face; c0 is never set
       // here, so its x is expected to be 0.
       return Vec4{float(x), float(y), 1, 0};
     }},
};

// gtest prints the parameter with this, so a failing case shows its name and not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class TranslatedDrawTest : public ::testing::TestWithParam<Case> {};

// Records any failure with EXPECT, since ASSERT cannot return a value, and then returns an empty
// shader; callers treat empty GLSL as a failed translation.
TranslatedShader MustTranslate(const char* text) {
  AssembleResult assembled = Assemble(text);
  EXPECT_EQ(assembled.error, "") << text;
  TranslateResult translated = Translate(assembled.tokens);
  EXPECT_EQ(translated.error, "") << text;
  return translated.shader.value_or(TranslatedShader{});
}

// Writes the rig's pixels as a PNG named after the case under GK_TEST_OUTPUT/shader, for looking
// at by eye.
void SaveLook(const ShaderRig& rig, const std::string& name) {
  const std::string dir = std::string(GK_TEST_OUTPUT) + "/shader";
  std::filesystem::create_directories(dir);
  // Each pixel as an 8 x 8 block, large enough to look at.
  constexpr uint32_t kScale = 8, kSide = ShaderRig::kSize * kScale;
  const std::vector<uint8_t> small = rig.Rgba8();
  std::vector<uint8_t> big(size_t(kSide) * kSide * 4);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      // Nearest-neighbour scaling: output (17, 3) copies source (17 / 8, 3 / 8) = (2, 0).
      std::memcpy(&big[(size_t(y) * kSide + x) * 4],
                  &small[(size_t(y / kScale) * ShaderRig::kSize + x / kScale) * 4], 4);
    }
  }
  image::Image out{kSide, kSide, big};
  image::WritePng(dir + "/" + name + ".png", out);
}

// Skips without a device; otherwise it translates both stages, runs the setup, draws, saves the
// picture and compares each pixel with the case's expectation.
TEST_P(TranslatedDrawTest, MatchesTheValuesWorkedOutOnTheCpu) {
  const Case& c = GetParam();
  ShaderRig rig;
  if (!rig.Open()) GTEST_SKIP() << "no headless GL device";
  const TranslatedShader vs = MustTranslate(c.vs ? c.vs : kPassVs);
  const TranslatedShader ps = MustTranslate(c.ps);
  // Empty GLSL means MustTranslate failed; drawing with it would mislead.
  ASSERT_FALSE(vs.glsl.empty() || ps.glsl.empty());
  ShaderRig::Draw draw;
  // Setup runs before the loop below reads draw.halfPixel and draw.texCoords.
  if (c.setup) c.setup(rig, draw);
  std::string error;
  ASSERT_TRUE(rig.Run(vs, ps, draw, &error)) << error;
  SaveLook(rig, c.name);
  int failures = 0;
  // At most 3 failing pixels are reported; the break counts each pixel once, however many
  // components differ.
  for (int y = 0; y < ShaderRig::kSize && failures < 3; ++y) {
    for (int x = 0; x < ShaderRig::kSize && failures < 3; ++x) {
      // Texture coordinates at the pixel centre where GL samples it, or where Direct3D does.
      const float offset = draw.halfPixel ? 0.0f : 0.5f;
      const float fu = (x + offset) / ShaderRig::kSize, fv = (y + offset) / ShaderRig::kSize;
      const Vec4& t0 = draw.texCoords[0];
      // Linear along each axis: in TextureLoadProjected, u = 0 + fu * (2 - 0) = 2fu, which that
      // case halves again.
      const float u = t0[0] + fu * (draw.texCoords[1][0] - t0[0]),
                  v = t0[1] + fv * (draw.texCoords[2][1] - t0[1]);
      const Vec4 expected = c.expect(u, v, x, y), actual = rig.At(x, y);
      for (int k = 0; k < 4; ++k) {
        // For example, an expected 255 with 1e-4 allows 0.0255.
        const float tolerance = c.tolerance * std::fmax(1.0f, std::fabs(expected[k]));
        if (std::fabs(actual[k] - expected[k]) > tolerance) {
          ++failures;
          ADD_FAILURE() << c.name << " pixel (" << x << ", " << y << ") component " << k << ": " << actual[k]
                        << ", expected " << expected[k] << "\n"
                        << ps.glsl;
          break;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, TranslatedDrawTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Shaders that put many constructs together (predicates inside loops, calls, relative outputs, 1.x texture
// chains, projected coordinates of 1.4) translate to GLSL that GL compiles.
TEST(TranslatedCompileTest, MixedConstructsCompile) {
  // Each translated stage is compiled alone by GL, with no linking and no drawing.
  ShaderRig rig;
  if (!rig.Open()) GTEST_SKIP() << "no headless GL device";
  const char* const shaders[] = {
      R"(vs_2_0
dcl_position v0
dcl_normal v1
dcl_texcoord v2
def c20, 0, 1, 0.5, 2
m4x4 oPos, v0, c0
m3x3 r0.xyz, v1, c4
nrm r1.xyz, r0
dp3 r2.x, r1, -c8
max r2.x, r2.x, c20.x
mova a0.x, r2.x
mad oD0, c9, r2.x, c[a0.x + 10]
sincos r3.xy, r2.x
mov oT0.xy, v2
)",
      R"(ps_3_0
defi i0, 8, 0, 1, 0
defb b0, true
def c40, 0.125, 0, 0, 0
dcl_texcoord0 v0.xy
dcl vPos.xy
dcl_2d s0
dcl_cube s1
mov r1, c40.y
loop aL, i0
add r2.xy, v0, c[aL].xy
texld r3, r2, s0
(p0.x) mad r1, r3, c40.x, r1
setp_gt p0.x, r3.x, c40.x
breakp p0.x
endloop
if b0
texldl r4, r1, s1
endif
call l2
mov oC0, r1
ret
label l2
rep i0
dsx r5, r1
break_lt r5.x, c0.x
endrep
ret
)",
      R"(ps_1_1
tex t0
texbem t1, t0
texm3x2pad t2, t0
texm3x2tex t3, t0
mul r0, t1, t3
mul_x2 r0.rgb, r0, v0_bx2
+mov r0.a, 1-v0.a
)",
      R"(ps_1_4
def c0, 0.5, 0, 0, 1
texcrd r1.rgb, t0_dw.xyw
texld r0, t0
phase
texld r2, r1
bem r3.xy, r0, r1
cnd r0, r3, r2, c0
)",
      R"(vs_3_0
dcl_position v0
dcl_position o0
dcl_texcoord0 o1.xy
dcl_texcoord1 o1.zw
dcl_2d s0
defi i0, 4, 0, 1, 0
mov o0, v0
loop aL, i0
texldl r0, c[aL], s0
mov o[aL + 1], r0
endloop
)",
  };
  for (const char* text : shaders) {
    const TranslatedShader shader = MustTranslate(text);
    std::string log;
    // The stage type follows pixelShader; a compiler failure returns 0 and fills `log`.
    const GLuint compiled =
        CompileStage(shader.pixelShader ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, shader.glsl, &log);
    EXPECT_NE(compiled, 0u) << text << log << shader.glsl;
    // GL ignores deleting shader 0, so failed compiles need no special case.
    glDeleteShader(compiled);
  }
}

// Depth: the vertex shader's z in Direct3D's [0, w] lands in the depth buffer unchanged, and oDepth replaces
// it.
TEST(TranslatedDepthTest, ClipDepthAndDepthOutput) {
  ShaderRig rig;
  if (!rig.Open()) GTEST_SKIP() << "no headless GL device";
  const TranslatedShader vs = MustTranslate(kPassVs);
  ShaderRig::Draw draw;
  draw.corners = {{{-1, 1, 0.5f, 2}, {1, 1, 0.5f, 2}, {-1, -1, 0.5f, 2}, {1, -1, 0.5f, 2}}};  // z/w = 0.25
  std::string error;
  ASSERT_TRUE(rig.Run(vs, MustTranslate("ps_2_0\nmov oC0, c0\n"), draw, &error)) << error;
  // Pixel (3, 3) lies inside the full-screen quad.
  EXPECT_NEAR(rig.DepthAt(3, 3), 0.25f, 1e-5f);
  // The second draw keeps the same corners, so 0.625 can only come from oDepth.
  draw.pixelConstants = {{0, {0.625f, 0, 0, 0}}};
  ASSERT_TRUE(rig.Run(vs, MustTranslate("ps_2_0\nmov oDepth, c0.x\nmov oC0, c0\n"), draw, &error)) << error;
  EXPECT_NEAR(rig.DepthAt(3, 3), 0.625f, 1e-5f);
}

// A parameter bound by its name through the constant table lands in the register the table names.
TEST(TranslatedBindingTest, ConstantsAndSamplersBindByName) {
  ShaderRig rig;
  if (!rig.Open()) GTEST_SKIP() << "no headless GL device";
  AssembleResult assembled = Assemble("ps_2_0\ndcl t0.xy\ndcl_2d s1\ntexld r0, t0, s1\nmul oC0, r0, c3\n");
  ASSERT_EQ(assembled.error, "");
  const std::vector<ConstantBinding> table = {{"gTint", RegisterSet::Float4, 3, 1},
                                              {"gMap", RegisterSet::Sampler, 1, 1}};
  std::vector<uint32_t> tokens = assembled.tokens;
  // Put after the version token, like the other constant-table tests.
  const std::vector<uint32_t> comment = ConstantTableComment(table, true, 2, 0);
  tokens.insert(tokens.begin() + 1, comment.begin(), comment.end());
  TranslateResult translated = Translate(tokens);
  ASSERT_TRUE(translated.shader) << translated.error;
  const TranslatedShader& ps = *translated.shader;
  ASSERT_EQ(ps.constants.size(), 2u);
  ShaderRig::Draw draw;
  draw.halfPixel = false;
  // Binding goes through the translated shader's constant list, so each register comes from the
  // table and not from the test's own numbers.
  for (const ConstantBinding& c : ps.constants) {
    if (c.name == "gTint") {
      EXPECT_EQ(c.set, RegisterSet::Float4);
      draw.pixelConstants.push_back({int(c.registerIndex), {0.5f, 0.25f, 1, 1}});
    } else {
      EXPECT_EQ(c.name, "gMap");
      EXPECT_EQ(c.set, RegisterSet::Sampler);
      rig.Texture(c.registerIndex, 2, 2, kQuadTexels);
    }
  }
  ASSERT_EQ(ps.samplers.size(), 1u);
  EXPECT_EQ(ps.samplers[0].unit, 1u);
  std::string error;
  ASSERT_TRUE(rig.Run(MustTranslate(kPassVs), ps, draw, &error)) << error;
  // (6, 1) is in the green texel: (0, 1, 0, 1) times the tint (0.5, 0.25, 1, 1) gives red 0, green
  // 0.25 and alpha 1.
  const Vec4 topRight = rig.At(6, 1);
  EXPECT_NEAR(topRight[0], 0, 1e-3f);
  EXPECT_NEAR(topRight[1], 0.25f, 1e-3f);
  EXPECT_NEAR(topRight[3], 1, 1e-3f);
}

}  // namespace
}  // namespace gk::gfx::shader::testing
