#pragma once
// Where a FieldIO pass stands, for error reports: "slides[0].objects[2].Count". Names are kept as
// pointers and only formatted when a report is made.
#include <cstdint>
#include <string>
#include <vector>

#include "document/FieldIO.h"

namespace gk {

class FieldPath {
 public:
  void PushName(const char* name);
  void PushIndex(uint32_t index);
  void Pop() { steps_.pop_back(); }
  bool InItem() const { return !steps_.empty() && steps_.back().isIndex; }
  // The path, with `leaf` appended when given.
  std::string ToString(const char* leaf = nullptr) const;

 private:
  struct Step {
    const char* name;
    uint32_t index;
    bool isIndex;
    bool hidden;  // the item itself, named kItemName
  };
  std::vector<Step> steps_;
};

}  // namespace gk
