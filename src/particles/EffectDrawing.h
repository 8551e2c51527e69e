#pragma once
// Drawing particle geometry through a compiled effect, as the slide draws effect passes: the effect's
// "WorldViewProj" is the scene's camera and layout applied to the mesh's own transform, and every pass
// of the current technique draws.
#include "platform/gfx/Effect.h"
#include "platform/gfx/Resources.h"

namespace gk {

class QX_2D_Light;
class QX_SpriteArrayT;
struct ResourceKey;

// A new instance of our effect for `key` on the current device (the GLSL registered for the key,
// whatever compiled bytes the document files under it); null without a device, for an empty key, or
// when we have no effect for the key.
gfx::EffectPtr LoadEffectResource(const ResourceKey& key);

// The sprite array (position, colour, texture coordinates) with all its triangles through every pass.
void DrawColoredIndexedWithEffect(QX_2D_Light& scene, QX_SpriteArrayT& mesh, gfx::Effect& effect);

// A picture-sized quad (position and texture coordinates, texture (0, 0) at the picture's top-left)
// through every pass. `buffer` is the caller's, made on first use.
void DrawPictureQuadWithEffect(QX_2D_Light& scene, gfx::VertexBufferPtr& buffer, gfx::Effect& effect);

}  // namespace gk
