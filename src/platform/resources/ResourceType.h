#pragma once
// Resource types as text: a named type such as "DDS", or "#N" for a numbered type ("#10" is
// RT_RCDATA). Names compare without regard to ASCII case, as Windows compares them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gk::resources {

inline constexpr std::string_view kRcDataType = "#10";

// The number of a numbered type ("#10" -> 10); std::nullopt for a named type or a malformed number.
std::optional<uint32_t> NumberedResourceType(std::string_view type);

// True when both texts name the same resource type.
bool SameResourceType(std::string_view a, std::string_view b);

// ASCII case-insensitive equality (module and type names).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

std::string ToLowerAscii(std::string_view text);

}  // namespace gk::resources
