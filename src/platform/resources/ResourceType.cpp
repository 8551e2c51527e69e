/*
 * Parses and compares resource type texts, "#N" numbers and names, with ASCII-only case folding
 * that leaves every other byte as it is.
 */
#include "platform/resources/ResourceType.h"

namespace gk::resources {

namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<uint32_t> NumberedResourceType(std::string_view type) {
  // At most five digits, so the sum cannot overflow; "#65536" then fails the 0xFFFF bound and is
  // compared as a name.
  if (type.size() < 2 || type.size() > 6 || type[0] != '#') return std::nullopt;
  uint32_t number = 0;
  for (char c : type.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (number > 0xFFFF) return std::nullopt;
  return number;
}

bool SameResourceType(std::string_view a, std::string_view b) {
  auto numberA = NumberedResourceType(a);
  auto numberB = NumberedResourceType(b);
  // When either side is numbered, both must carry the same number: "#10" equals "#010" but never
  // "RCDATA".
  if (numberA || numberB) return numberA == numberB;
  return EqualsIgnoreCase(a, b);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

}  // namespace gk::resources
