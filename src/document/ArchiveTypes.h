#pragma once
// The value types of the scene archive: UTF-16 strings, points, blobs, resource records and keys.
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace gk {

// Every text of a document is UTF-16.
using qx_string = std::u16string;

struct QX_Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const QX_Point&) const = default;
};

// A blob owns its bytes and carries a name.
struct QX_Blob {
  std::vector<uint8_t> data;
  qx_string name;
  bool operator==(const QX_Blob&) const = default;
};

// One stored resource: bytes from a file (path) or from a module's resource (module, id).
struct ResourceRecord {
  qx_string path;
  std::vector<uint8_t> data;  // its size is the record's size field
  int32_t id = 0;
  qx_string module;
  bool operator==(const ResourceRecord&) const = default;
};

// A file link: a file path with its modification time, or a module name with a resource id.
// Ordered by name (code units, shorter prefix first), then by stamp (high half signed, low half unsigned).
struct ResourceKey {
  qx_string name;
  int64_t stamp = 0;
  bool operator==(const ResourceKey&) const = default;
  std::strong_ordering operator<=>(const ResourceKey& other) const {
    if (auto c = name <=> other.name; c != 0) return c;
    auto hi = static_cast<int32_t>(stamp >> 32), ohi = static_cast<int32_t>(other.stamp >> 32);
    if (auto c = hi <=> ohi; c != 0) return c;
    return static_cast<uint32_t>(stamp) <=> static_cast<uint32_t>(other.stamp);
  }
};

std::string ToUtf8(const qx_string& s);
qx_string FromUtf8(std::string_view s);

}  // namespace gk
