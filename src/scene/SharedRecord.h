#pragma once
// Slides and scenes are held through shared holders. This reads or writes one of them at a
// polymorphic position (the class header names the class), like TransferPolymorphic does for a sole
// owner.
#include <memory>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"

namespace gk {

template <class Base>
void TransferSharedPolymorphic(FieldIO& io, const char* name, std::shared_ptr<Base>& object) {
  if (io.Reading()) {
    std::unique_ptr<Base> read;
    TransferPolymorphic(io, name, read);
    object = std::move(read);
    return;
  }
  if (!object) io.Fail("nothing to write");
  qx_string cls = object->ClassName();
  uint32_t version = object->recordVersion;
  io.BeginRecord(name, cls, version);
  object->TransferBody(io, version);
  io.EndRecord();
}

}  // namespace gk
