#pragma once
// The resources compiled into our programs (assets/builtin.cmake): the executable's own "DDS"
// resources and the built-in module resource library that stands in for "common_res.dll".
#include <cstddef>
#include <cstdint>
#include <span>

namespace gk::builtin {

struct Entry {
  const char* module;  // "" for the executable's own resources, else a module name ("common_res.dll")
  const char* type;    // "DDS", or "#10" for RT_RCDATA
  uint32_t id;
  const unsigned char* data;
  size_t size;
};

std::span<const Entry> Entries();

}  // namespace gk::builtin
