#pragma once
// Executable and module resources by type and id. A resource type is "DDS" (a named type) or "#10"
// (RT_RCDATA, a numbered type). Our programs carry their resources as a payload appended to the
// executable and as built-in resources compiled in; Windows savers (.scr/.exe/.dll) are read through
// their PE resource directory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gk::resources {

using Bytes = std::vector<uint8_t>;

// The bytes of the running executable's own resource (type, id): its appended payload first, then the
// built-in resources. std::nullopt when there is none.
std::optional<Bytes> FindExecutableResource(std::string_view type, uint32_t id);

// The bytes of resource (type, id) of a module such as "common_res.dll": the module's own file on the
// module search path (the GLIMMERKIT_MODULE_PATH variable and the setting), then our built-in library
// of stand-ins for that module. The executable's own resources (its document, splash and lake pictures)
// are never served for a module; module "" means the executable itself.
std::optional<Bytes> FindModuleResource(std::string_view module, std::string_view type, uint32_t id);
// The two halves of that lookup, for callers with bytes of their own to put between them (a document's
// record wins over the built-in stand-in, never over the real module).
std::optional<Bytes> FindModuleFileResource(std::string_view module, std::string_view type, uint32_t id);
std::optional<Bytes> FindBuiltinModuleResource(std::string_view module, std::string_view type, uint32_t id);

// The module folders of the settings layer; searched after those of GLIMMERKIT_MODULE_PATH. A module
// name is a file name only: names with a path separator or ".." are never looked up on disk.
void SetModuleSearchPath(std::vector<std::string> folders);

}  // namespace gk::resources
