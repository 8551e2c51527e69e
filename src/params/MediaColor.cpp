/*
 * Converts 0x00BBGGRR to floats: 0x00336699 gives red 0.6, green 0.4, blue 0.2.
 */
#include "params/MediaColor.h"

namespace gk {

std::array<float, 3> ColorToFloat3(uint32_t color) {
  return {static_cast<float>(color & 0xFFu) / 255.0f, static_cast<float>((color >> 8) & 0xFFu) / 255.0f,
          static_cast<float>((color >> 16) & 0xFFu) / 255.0f};
}

}  // namespace gk
