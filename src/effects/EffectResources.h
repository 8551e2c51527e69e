#pragma once
// The effect side of a resource manager: compiled effects by resource key, textures of the masks filed
// under GUIDs, their render-target pairs, and the small textures effects fall back on. Everything is
// made on the current device for the current resource manager and shared between the objects that ask
// for the same thing: an entry lives as long as some object holds it, so nothing here outlives the show
// (or the device) that used it.
#include <memory>

#include "document/ArchiveTypes.h"
#include "document/Guid.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/Resources.h"
#include "scene/DeviceResources.h"

namespace gk {

class QX_DocResManager;

// The effect of a key: the show's own compiled effect filed under it when it loads and translates, else
// our GLSL registered for the key (see gfx::EffectLibrary). Shared between the objects that
// ask for the same key. Null when we have no effect for the key, or no device.
gfx::EffectPtr GetEffect(const ResourceKey& key);

// The texture of the GUID image (the mask an effect was painted with), or null when the document has
// no image under that GUID or its bytes do not decode.
gfx::TexturePtr GetGuidTexture(const Guid& guid);

// Two 512 × 512 render targets that start as copies of the GUID image (for effects that paint into
// their mask while they run). They belong to the resource table, which makes them again (as fresh
// copies) after a device reset: hold the pair and take its textures when drawing. Null when the GUID
// has no image.
using GuidSurfaces = std::shared_ptr<RenderTargetPair>;
GuidSurfaces GetGuidSurfaces(const Guid& guid);

// 1 × 1 masks: white lets an effect act fully, black leaves the picture as it is.
gfx::TexturePtr WhiteMaskTexture();
gfx::TexturePtr BlackMaskTexture();
// A tileable 256 × 256 noise in red and green around 0.5 (blue 1, alpha 1), for effects whose bump or
// noise map the show does not carry.
gfx::TexturePtr NoiseTexture();

}  // namespace gk
