/*
 * Tracks the names and list indices a FieldIO pass has entered and renders them, indices without
 * dots, as "slides[0].objects[2].Count".
 */
#include "document/FieldPath.h"

#include <cstring>

namespace gk {

void FieldPath::PushName(const char* name) {
  // An "item" name directly inside a list item is the item itself, so it is left out of the text,
  // whether as a step or as a leaf.
  bool hidden = InItem() && std::strcmp(name, kItemName) == 0;
  steps_.push_back({name, 0, false, hidden});
}

void FieldPath::PushIndex(uint32_t index) {
  steps_.push_back({nullptr, index, true, false});
}

std::string FieldPath::ToString(const char* leaf) const {
  std::string out;
  auto addName = [&](const char* name) {
    if (!out.empty()) out += '.';
    out += name;
  };
  for (const Step& s : steps_) {
    if (s.isIndex) {
      out += '[' + std::to_string(s.index) + ']';
    } else if (!s.hidden) {
      addName(s.name);
    }
  }
  if (leaf && !(InItem() && std::strcmp(leaf, kItemName) == 0)) addName(leaf);
  return out;
}

}  // namespace gk
