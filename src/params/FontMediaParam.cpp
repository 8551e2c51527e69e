/*
 * Reads or writes a font description as one named group: height, weight, italic, face name.
 */
#include "params/FontMediaParam.h"

namespace gk {

void FontMediaParam::Transfer(FieldIO& io, const char* name) {
  io.BeginGroup(name);
  io.Int("height", value.height);
  io.UInt("weight", value.weight);
  io.Int("italic", value.italic);
  io.String("faceName", value.faceName);
  io.EndGroup();
}

}  // namespace gk
