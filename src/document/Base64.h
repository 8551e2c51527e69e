#pragma once
// Base64 (standard alphabet, padded) for resource bytes in the JSON form of a document.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gk {

std::string EncodeBase64(std::span<const uint8_t> bytes);
// std::nullopt when `text` is not well-formed padded base64.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

}  // namespace gk
