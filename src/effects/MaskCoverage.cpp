/*
 * Decides whether a mask is 255 in red at every texel by locking its top level and scanning each
 * row until one texel falls short.
 */
#include "effects/MaskCoverage.h"

#include <cstdint>

namespace gk {

bool MaskIsFullEverywhere(const gfx::TexturePtr& mask) {
  if (!mask || mask->GetFormat() != gfx::D3DFMT_A8R8G8B8 || mask->GetPool() != gfx::D3DPOOL_MANAGED)
    return false;
  const uint32_t w = mask->Width(), h = mask->Height();
  if (w == 0 || h == 0) return false;
  gfx::LockedRect locked;
  if (gfx::Failed(mask->LockRect(0, &locked, nullptr, 0))) return false;
  bool full = true;
  for (uint32_t y = 0; y < h && full; ++y) {
    // Rows start pitch bytes apart, which may exceed width × 4.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                        size_t{y} * locked.pitch);
    for (uint32_t x = 0; x < w; ++x)
      if (((row[x] >> 16) & 0xFF) != 0xFF) {
        full = false;
        break;
      }
  }
  mask->UnlockRect(0);
  return full;
}

}  // namespace gk
