/*
 * Free functions that forward each call to the process-wide ResourceLocator, so they all share its
 * payload, module cache and search-path setting; the first call of any of them builds that
 * locator.
 */
#include "platform/resources/ResourceLookup.h"

#include "platform/resources/ResourceLocator.h"

namespace gk::resources {

std::optional<Bytes> FindExecutableResource(std::string_view type, uint32_t id) {
  return ResourceLocator::Process().FindExecutableResource(type, id);
}

std::optional<Bytes> FindModuleResource(std::string_view module, std::string_view type, uint32_t id) {
  return ResourceLocator::Process().FindModuleResource(module, type, id);
}

std::optional<Bytes> FindModuleFileResource(std::string_view module, std::string_view type, uint32_t id) {
  return ResourceLocator::Process().FindModuleFileResource(module, type, id);
}

std::optional<Bytes> FindBuiltinModuleResource(std::string_view module, std::string_view type, uint32_t id) {
  return ResourceLocator::Process().FindBuiltinModuleResource(module, type, id);
}

// Replaces any folders set before; the next module lookup sees the changed path and drops its
// module cache.
void SetModuleSearchPath(std::vector<std::string> folders) {
  ResourceLocator::Process().SetModuleSearchPath(std::move(folders));
}

}  // namespace gk::resources
