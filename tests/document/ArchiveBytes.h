/*
 * Builds little-endian archive bytes for test inputs by appending to the public data vector
 * through chainable calls, each of which returns the builder. Multi-byte integers go through Le,
 * floats are copied bit for bit, and strings carry the marker FF FE FF, a one-byte unit count and
 * UTF-16 units. Record lays out id, module string, byte count, bytes and path in that order.
 */
#pragma once
// Builds archive bytes by hand for the tests, value by value, in the document's encoding.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/ArchiveTypes.h"

namespace gk::test {

class ArchiveBytes {
 public:
  ArchiveBytes& Raw(std::initializer_list<int> bytes) {
    for (int b : bytes) data.push_back(static_cast<uint8_t>(b));
    return *this;
  }
  ArchiveBytes& U8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  ArchiveBytes& U16(uint16_t v) { return Le(v, 2); }
  ArchiveBytes& U32(uint32_t v) { return Le(v, 4); }
  // Negative values are written in two's complement through the unsigned cast, so I32(-5) appends
  // FB FF FF FF.
  ArchiveBytes& I32(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
  ArchiveBytes& I64(int64_t v) { return Le(static_cast<uint64_t>(v), 8); }
  ArchiveBytes& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  // UTF-16LE code units only.
  ArchiveBytes& Units(const qx_string& s) {
    for (char16_t c : s) U16(c);
    return *this;
  }
  // A string with the one-byte length form (shorter than 255 units).
  ArchiveBytes& Str(const qx_string& s) {
    return Raw({0xFF, 0xFE, 0xFF}).U8(static_cast<uint8_t>(s.size())).Units(s);
  }
  ArchiveBytes& Bytes(const std::vector<uint8_t>& b) {
    data.insert(data.end(), b.begin(), b.end());
    return *this;
  }
  ArchiveBytes& Key(const qx_string& name, int64_t stamp) { return Str(name).I64(stamp); }
  ArchiveBytes& Record(int32_t id, const qx_string& module, const std::vector<uint8_t>& bytes,
                       const qx_string& path) {
    return I32(id).Str(module).U32(static_cast<uint32_t>(bytes.size())).Bytes(bytes).Str(path);
  }

  std::vector<uint8_t> data;

 private:
  // Writes the n lowest bytes of v, low byte first, so Le(0x1234, 2) appends 34 12.
  ArchiveBytes& Le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

}  // namespace gk::test
