// The light effect, "common_res.dll" id 76, shared by both light kinds: "Main" and "MainFX" light the
// picture (QX_LightFX); "Blend_Normal", "Blend_Screen", "PS_ColorDodge" and "Blend_Sum" lay a colour over
// the scene (QX_LightFX_II), and "SceneCopy" puts a captured scene back first.
#include "effects/shaders/EffectSources.h"

namespace {

namespace gfx = gk::gfx;

// Builds a picture pass that blends by the given source and destination factors. The shader text
// is appended after whatever PicturePass places for an empty source: blend.glsl first, so what it
// declares comes before the technique's own fragment code.
gfx::EffectPassDescription BlendPass(const char* fragment, gfx::Blend source, gfx::Blend destination) {
  gfx::EffectPassDescription pass = gk::effects::PicturePass(
      "",
      {{gfx::D3DRS_ALPHABLENDENABLE, 1}, {gfx::D3DRS_SRCBLEND, source}, {gfx::D3DRS_DESTBLEND, destination}});
  pass.source += std::string(
#include "effects/shaders/light/blend.glsl"
                     ) +
                 fragment;
  // Added next to the samplers PicturePass declares, so every blend technique reads "Texture2"
  // clamped and linearly filtered.
  pass.samplers.push_back({"Texture2", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR});
  return pass;
}

const gfx::EffectRegistrar registrar({"common_res.dll", 76}, [] {
  gfx::EffectDescription description;
  description.techniques.push_back({"Blend_Normal",
                                    {BlendPass(
#include "effects/shaders/light/normal.glsl"
                                        , gfx::D3DBLEND_SRCALPHA, gfx::D3DBLEND_INVSRCALPHA)}});
  // Screen: result = src + dst × (1 − src). For example, src 0.5 over dst 0.5 gives 0.5 + 0.25 =
  // 0.75.
  description.techniques.push_back({"Blend_Screen",
                                    {BlendPass(
#include "effects/shaders/light/screen.glsl"
                                        , gfx::D3DBLEND_ONE, gfx::D3DBLEND_INVSRCCOLOR)}});
  // Dodge: result = src × dst + dst = dst × (1 + src). For example, dst 0.4 with src 0.5 gives
  // 0.6; black (dst 0) stays black.
  description.techniques.push_back({"PS_ColorDodge",
                                    {BlendPass(
#include "effects/shaders/light/dodge.glsl"
                                        , gfx::D3DBLEND_DESTCOLOR, gfx::D3DBLEND_ONE)}});
  // Sum: result = src + dst, so overlapping colours keep adding until the target saturates.
  description.techniques.push_back({"Blend_Sum",
                                    {BlendPass(
#include "effects/shaders/light/sum.glsl"
                                        , gfx::D3DBLEND_ONE, gfx::D3DBLEND_ONE)}});
  // No render states are passed, so the scene copy keeps PicturePass's defaults rather than
  // blending.
  gfx::EffectPassDescription copy = gk::effects::PicturePass(
#include "effects/shaders/light/scene_copy.glsl"
  );
  copy.samplers.push_back({"Texture1", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR});
  description.techniques.push_back({"SceneCopy", {copy}});
  const gk::gfx::EffectDescription lit = gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/light/main.glsl"
      ));
  // The "Main" and "MainFX" techniques from MainAndMainFX are appended after the blend techniques
  // and "SceneCopy", all in one description.
  for (const auto& technique : lit.techniques) description.techniques.push_back(technique);
  return description;
});

}  // namespace
