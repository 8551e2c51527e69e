#pragma once
// Parameters in a class's TransferBody. TransferValue reads straight into the value and tells no
// listener (parameters without dependents); TransferSetValue reads into a temporary and stores it with
// SetValue, so scaled values and owners' listeners follow. Writing is the same for both.
#include "document/FieldIO.h"
#include "params/MediaParam.h"
#include "platform/math/Matrix.h"

namespace gk {

inline void TransferPrimitive(FieldIO& io, const char* name, int32_t& v) {
  io.Int(name, v);
}
inline void TransferPrimitive(FieldIO& io, const char* name, uint32_t& v) {
  io.UInt(name, v);
}
inline void TransferPrimitive(FieldIO& io, const char* name, qx_string& v) {
  io.String(name, v);
}
inline void TransferPrimitive(FieldIO& io, const char* name, QX_Point& v) {
  io.Point(name, v);
}
inline void TransferPrimitive(FieldIO& io, const char* name, Vector3& v) {
  io.BeginGroup(name);
  io.Float("x", v.x);
  io.Float("y", v.y);
  io.Float("z", v.z);
  io.EndGroup();
}

template <class T>
void TransferValue(FieldIO& io, const char* name, MediaParamTB<T>& param) {
  TransferPrimitive(io, name, param.value);
}

template <class T>
void TransferSetValue(FieldIO& io, const char* name, MediaParamTB<T>& param) {
  if (!io.Reading()) {
    TransferPrimitive(io, name, param.value);
    return;
  }
  T read = param.value;  // an empty stored string keeps the current text
  TransferPrimitive(io, name, read);
  param.SetValue(read);
}

}  // namespace gk
