#pragma once
// A 16-byte GUID and its registry text form "{B9448484-3BF8-4F41-BE94-608D2B0EFB80}".
#include <array>
#include <compare>
#include <cstdint>
#include <optional>

#include "document/ArchiveTypes.h"

namespace gk {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};
  auto operator<=>(const Guid&) const = default;
  bool operator==(const Guid&) const = default;
};

// Exactly 38 characters: braces, hyphens at their places, hexadecimal digits of either case.
std::optional<Guid> ParseGuid(const qx_string& text);
// The registry form with upper-case digits.
qx_string GuidToString(const Guid& guid);

}  // namespace gk
