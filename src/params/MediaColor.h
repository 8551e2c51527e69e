#pragma once
// A document colour 0x00BBGGRR: red in the low byte, blue in bits 16..23. The device takes A8R8G8B8
// and effects take three floats, so both conversions live here.
#include <array>
#include <cstdint>

#include "params/MediaParam.h"
#include "params/ParamIO.h"

namespace gk {

// 0x00BBGGRR with the given alpha -> 0xAARRGGBB.
constexpr uint32_t ColorToA8R8G8B8(uint32_t color, uint8_t alpha) {
  return (uint32_t{alpha} << 24) | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

// 0x00BBGGRR -> red, green, blue, each byte / 255.
std::array<float, 3> ColorToFloat3(uint32_t color);

class MediaColor : public MediaParamT<uint32_t> {
 public:
  explicit MediaColor(uint32_t color = 0x00FFFFFF) : MediaParamT<uint32_t>(color) {}

  uint32_t ToA8R8G8B8(uint8_t alpha) const { return ColorToA8R8G8B8(value, alpha); }
  std::array<float, 3> ToFloat3() const { return ColorToFloat3(value); }
};

// A colour is stored as a raw 32-bit word.
inline void TransferValue(FieldIO& io, const char* name, MediaColor& color) {
  io.Dword(name, color.value);
}
inline void TransferSetValue(FieldIO& io, const char* name, MediaColor& color) {
  if (!io.Reading()) {
    io.Dword(name, color.value);
    return;
  }
  uint32_t read = color.value;
  io.Dword(name, read);
  color.SetValue(read);
}

}  // namespace gk
