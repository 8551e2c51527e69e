// The generators' own effects, filed under the "common_res.dll" ids their kinds draw with.
#include "effects/shaders/firework/FireworkEffect.h"
#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"
#include "effects/shaders/lightning/LightningEffect.h"
#include "effects/shaders/plant/PlantEffect.h"
#include "effects/shaders/smoke/SmokeEffect.h"
#include "effects/shaders/static_animation/StaticAnimationEffect.h"

namespace {
using namespace gk::effects::generators;
// Each registrar is a namespace-scope constant, so every generator description is filed under its
// (module, id) during static initialization; the description functions are handed over as
// functions, not as built descriptions.
const gk::gfx::EffectRegistrar mask({"common_res.dll", 150}, GeneratorMaskEffectDescription);
const gk::gfx::EffectRegistrar firework({"common_res.dll", 151}, FireworkEffectDescription);
const gk::gfx::EffectRegistrar lightning({"common_res.dll", 152}, LightningEffectDescription);
const gk::gfx::EffectRegistrar smoke({"common_res.dll", 153}, SmokeEffectDescription);
const gk::gfx::EffectRegistrar plant({"common_res.dll", 154}, PlantEffectDescription);
// The static animation effect is filed at id 116, outside the run 150–154 that the other five use.
const gk::gfx::EffectRegistrar animation({"common_res.dll", 116}, StaticAnimationEffectDescription);
}  // namespace
