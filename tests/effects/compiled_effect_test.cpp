// A screen effect drawn through the show's own compiled effect: the background copy's resource holds an
// effect that inverts the picture, so the frame is the plain frame inverted.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "effects/QX_BackgroundCopy.h"
#include "platform/gfx/fx/EffectCompiler.h"
#include "scene/SceneLayout.h"

namespace gk {
namespace {

constexpr uint32_t kW = 160, kH = 90;

const char* kInvert = R"fx(
float4x4 WorldViewProj;
texture Background;
sampler2D BackgroundSampler = sampler_state {
  Texture = <Background>;
  MinFilter = Point;
  MagFilter = Point;
  AddressU = Clamp;
  AddressV = Clamp;
};
technique Main {
  pass P0 {
    VertexShaderConstantF[0] = <WorldViewProj>;
    Sampler[0] = (BackgroundSampler);
    VertexShader = asm {
      vs_2_0
      dcl_position v0
      dcl_texcoord v1
      m4x4 oPos, v0, c0
      mov oT0, v1
    };
    PixelShader = asm {
      ps_2_0
      def c0, 1, 1, 1, 1
      dcl t0.xy
      dcl_2d s0
      texld r0, t0, s0
      add r0.xyz, c0, -r0
      mov r0.w, c0.w
      mov oC0, r0
    };
  }
}
)fx";

gfx::Pixels RunShow(std::unique_ptr<QX_ABObj_Constructor> object, std::vector<uint8_t> effect) {
  test::EffectShow show;
  show.picture = test::WavyPicture(kW, kH, [](uint32_t x) { return x < kW / 2 ? 0x20u : 0xF0u; });
  if (auto* fx = dynamic_cast<QX_FX_Constructor*>(object.get()))
    show.masks.push_back({fx->MaskId, test::MaskPng(0x00FFFFFF)});
  if (object) show.objects.push_back(std::move(object));
  if (!effect.empty()) show.data.push_back({ResourceKey{u"common_res.dll", 75}, std::move(effect)});
  test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, kPictureStretch);
  EXPECT_TRUE(runner.Ok());
  if (!runner.Ok()) return {};
  gfx::Pixels frame;
  for (int i = 0; i < 3; ++i) frame = runner.Frame(i * 0.1f);
  return frame;
}

TEST(CompiledEffectTest, ABackgroundCopyDrawsThroughTheShowsOwnEffect) {
  const gfx::fx::CompileResult invert = gfx::fx::CompileEffect(kInvert);
  ASSERT_EQ(invert.error, "");
  const gfx::Pixels plain = RunShow(nullptr, {});
  const gfx::Pixels inverted = RunShow(std::make_unique<QX_BackgroundCopy>(), invert.bytes);
  test::SavePng(inverted, "compiled_effect_background_copy");
  ASSERT_EQ(inverted.width, kW);
  // The effect samples as Direct3D does (pixel centres on whole coordinates), so its frame may sit up to a
  // pixel off the plain one on this smooth picture.
  for (uint32_t y : {10u, 45u, 80u})
    for (uint32_t x : {5u, 60u, 100u, 150u}) {
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          near = near || test::Near(inverted.At(x, y), ~plain.At(x + dx, y + dy) & 0xFFFFFF, 3);
      EXPECT_TRUE(near) << x << "," << y << std::hex << " got " << inverted.At(x, y) << " plain "
                        << plain.At(x, y);
    }
}

}  // namespace
}  // namespace gk
