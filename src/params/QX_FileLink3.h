#pragma once
// Links to resources of the document: a resource key (a file path with its modification time, or a
// module name with a resource id). The subclasses tell which lookup turns the link into a resource:
// an image (GetTextureSet), a compiled effect (GetEffect) or a mesh (GetMesh).
#include <cstdint>

#include "document/ArchiveTypes.h"
#include "document/FieldIO.h"
#include "params/MediaParam.h"

namespace gk {

class QX_FileLink3 : public MediaParam {
 public:
  QX_FileLink3() = default;
  explicit QX_FileLink3(ResourceKey initial) : key(std::move(initial)) {}
  QX_FileLink3(const char16_t* name, int64_t stamp) : key{name, stamp} {}

  // No resource: an empty name.
  bool Empty() const { return key.name.empty(); }

  // Stores a new key and notifies the listeners when it differs from the current one.
  bool SetKey(const ResourceKey& newKey, MediaControl* sender = nullptr);

  // The file link: string name, int64 stamp, read straight into the key.
  void Transfer(FieldIO& io, const char* name) { TransferFileLink(io, name, key); }

  ResourceKey key;
};

class QX_ImageFileLink : public QX_FileLink3 {
 public:
  using QX_FileLink3::QX_FileLink3;
};

class QX_HLSLEffectFile : public QX_FileLink3 {
 public:
  using QX_FileLink3::QX_FileLink3;
};

class QX_MeshFile : public QX_FileLink3 {
 public:
  using QX_FileLink3::QX_FileLink3;
};

}  // namespace gk
