#pragma once
// Colour words of the document (0x00BBGGRR, red in the low byte) as shader colours.
#include <cstdint>

namespace gk {

struct Rgb {
  float v[3];
};

inline Rgb FromColourWord(uint32_t bgr) {
  return {{static_cast<float>(bgr & 0xFF) / 255.0f, static_cast<float>((bgr >> 8) & 0xFF) / 255.0f,
           static_cast<float>((bgr >> 16) & 0xFF) / 255.0f}};
}

}  // namespace gk
