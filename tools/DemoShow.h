#pragma once
// "--demo" of the commands that read a show: the built-in demo show, as `render --demo` plays it.
#include <cstring>
#include <utility>

#include "platform/resources/DocumentSource.h"
#include "platform/resources/ResourceLookup.h"

namespace gk::tool {

inline bool IsDemoArgument(const char* argument) {
  return std::strcmp(argument, "--demo") == 0;
}

inline resources::Result<resources::DocumentSource> ReadDemoDocument() {
  auto bytes = resources::FindExecutableResource(resources::kDocumentType, resources::kDocumentId);
  if (!bytes) return resources::Failure{"this program carries no demo show"};
  return resources::DocumentSource{std::move(*bytes), resources::DocumentOrigin::BuiltIn};
}

}  // namespace gk::tool
