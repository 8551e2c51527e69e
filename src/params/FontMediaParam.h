#pragma once
// The font of a text object: height, weight, italic flag and face name. The resource manager makes the
// device font from its description.
#include <compare>
#include <cstdint>

#include "document/FieldIO.h"
#include "params/MediaParam.h"

namespace gk {

// What identifies a device font; ordered, so fonts can be kept in a map.
struct FontDescription {
  int32_t height = 32;
  uint32_t weight = 700;
  int32_t italic = 0;
  qx_string faceName = u"Arial";
  auto operator<=>(const FontDescription&) const = default;
};

class FontMediaParam : public MediaParam {
 public:
  // int32 height, uint32 weight, int32 italic, string face name.
  void Transfer(FieldIO& io, const char* name);

  FontDescription value;
};

}  // namespace gk
