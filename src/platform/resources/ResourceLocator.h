#pragma once
// Where executable and module resources come from. The running program's locator reads the payload
// appended to /proc/self/exe and the built-in resources; modules ("common_res.dll") are PE files on
// the module search path, cached by name. Tests make locators of their own.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/BuiltinResources.h"
#include "platform/resources/FileIo.h"
#include "platform/resources/Payload.h"
#include "platform/resources/PeResources.h"

namespace gk::resources {

// The variable that lists module folders, colon-separated; searched before the setting's folders.
inline constexpr char kModulePathVariable[] = "GLIMMERKIT_MODULE_PATH";

// A module name is a file name: not empty, no path separator ('/' or '\'), no "..", no NUL.
bool IsSafeModuleName(std::string_view module);

// The built-in resource (module, type, id) of `entries`; module "" is the executable's own.
std::optional<Bytes> FindBuiltin(std::span<const builtin::Entry> entries, std::string_view module,
                                 std::string_view type, uint32_t id);

class ResourceLocator {
 public:
  ResourceLocator(std::string executablePath, std::span<const builtin::Entry> builtins);

  // The locator of the running program.
  static ResourceLocator& Process();

  // The executable's payload (read once, and again after a resource was taken out of it); nullptr when it
  // carries none or it is damaged. The pointer holds until the next TakeExecutableResource.
  const Payload* ExecutablePayload();
  // Resource (type, id) of the executable's payload moved out of the locator's copy, so that a large one
  // (the show itself) is not held twice; asking for it again reads the executable again. nullopt when the
  // payload lacks it (the built-in resources are not looked at).
  std::optional<Bytes> TakeExecutableResource(std::string_view type, uint32_t id);
  // Why the executable's payload could not be used; empty when it is fine or absent.
  std::string ExecutablePayloadError();
  const std::string& ExecutablePath() const { return executablePath; }
  std::span<const builtin::Entry> Builtins() const { return builtins; }

  std::optional<Bytes> FindExecutableResource(std::string_view type, uint32_t id);
  // A module's resource: its file on the search path, then the built-in library for that module. The
  // executable's own resources serve only module "" (the executable itself).
  std::optional<Bytes> FindModuleResource(std::string_view module, std::string_view type, uint32_t id);
  // Only the module's file on the search path; only the built-in library.
  std::optional<Bytes> FindModuleFileResource(std::string_view module, std::string_view type, uint32_t id);
  std::optional<Bytes> FindBuiltinModuleResource(std::string_view module, std::string_view type, uint32_t id);

  // The folders of the settings layer, searched after those of GLIMMERKIT_MODULE_PATH.
  void SetModuleSearchPath(std::vector<std::string> folders);
  std::vector<std::string> ModuleSearchPath() const;
  // The file that serves `module`: the first folder holding a file of that name, compared without
  // regard to case (an exact match wins within a folder).
  std::optional<std::string> LocateModule(std::string_view module) const;

 private:
  static std::optional<std::string> LocateModuleIn(const std::vector<std::string>& folders,
                                                   std::string_view module);
  std::vector<std::string> ModuleSearchPathLocked() const;
  void LoadPayloadLocked();
  void ReloadPayloadLocked();
  bool WasTakenLocked(std::string_view type, uint32_t id) const;
  std::optional<Bytes> FindExecutableLocked(std::string_view type, uint32_t id);
  std::optional<Bytes> FindModuleFileLocked(std::string_view module, std::string_view type, uint32_t id);

  const std::string executablePath;
  const std::span<const builtin::Entry> builtins;
  mutable std::mutex mutex;
  bool payloadRead = false;
  std::vector<std::pair<std::string, uint32_t>> taken;  // resources moved out of `payload`
  std::optional<Payload> payload;
  std::string payloadError;
  std::vector<std::string> settingFolders;
  std::vector<std::string> cachedSearchPath;
  std::map<std::string, std::shared_ptr<const PeResources>> modules;  // by lower-case name
};

}  // namespace gk::resources
