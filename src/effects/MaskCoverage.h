#pragma once
// Whether a mask lets an effect act at full strength everywhere (white all over, as an unpainted mask
// is): such an effect need not read its mask at all, and its "Main" form, which lays its result down as
// strongly as the mask says, replaces the picture outright.
#include "platform/gfx/Resources.h"

namespace gk {

// Reads the mask's red channel (what the effects take as its strength): true when every texel is 255.
// A texture that cannot be read (none, a render target, another format) gives false.
bool MaskIsFullEverywhere(const gfx::TexturePtr& mask);

}  // namespace gk
