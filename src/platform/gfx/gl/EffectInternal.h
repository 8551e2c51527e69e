#pragma once
// What the device needs from an effect while one of its passes draws. Internal to the gfx layer.
#include <epoxy/gl.h>

namespace gk::gfx {

class Effect;
class DeviceCore;
struct EffectPassProgram;

// Makes the pass's program current and sends the effect's parameters and textures that it uses.
void ApplyEffectPass(DeviceCore& core, Effect& effect, const EffectPassProgram& pass);

}  // namespace gk::gfx
