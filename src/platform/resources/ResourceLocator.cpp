/*
 * Finds resource bytes for the running executable and for named modules, from three sources: a
 * payload appended to the executable file, built-in entries compiled in, and PE files found on a
 * module search path. One mutex guards the members a lookup changes; each public method takes it
 * once and then calls only the *Locked helpers, which expect it held. The payload is read lazily,
 * once, and read again whenever a resource that Take moved out of it is asked for again. Parsed
 * module files are cached by lower-case name, and the cache is dropped whenever the search path
 * changes.
 */
#include "platform/resources/ResourceLocator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/resources/ResourceType.h"

namespace gk::resources {

namespace {

// Only regular files count, so a directory named like the module is passed over.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Avoids a doubled slash: "mods/" and "mods" both give "mods/x.dll".
std::string Join(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

}  // namespace

// Any ".." anywhere is refused, so "a..dll" fails as well as "../x". The separator set is given an
// explicit length of 3 because a plain literal would end at its NUL, and the NUL test would be
// lost.
bool IsSafeModuleName(std::string_view module) {
  if (module.empty() || module == "." || module.find("..") != std::string_view::npos) return false;
  return module.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Entries with a null module or type are skipped. The first entry matching id, module (ASCII case
// ignored) and type wins, so module "" matches only entries whose module text is empty.
std::optional<Bytes> FindBuiltin(std::span<const builtin::Entry> entries, std::string_view module,
                                 std::string_view type, uint32_t id) {
  for (const auto& entry : entries) {
    if (entry.id != id || !entry.module || !entry.type) continue;
    if (!EqualsIgnoreCase(entry.module, module) || !SameResourceType(entry.type, type)) continue;
    return Bytes(entry.data, entry.data + entry.size);
  }
  return std::nullopt;
}

ResourceLocator::ResourceLocator(std::string executablePath, std::span<const builtin::Entry> builtins)
    : executablePath(std::move(executablePath)), builtins(builtins) {}

ResourceLocator& ResourceLocator::Process() {
  // A function-local static, built on the first call; /proc/self/exe names the running program's
  // own file on Linux.
  static ResourceLocator locator("/proc/self/exe", builtin::Entries());
  return locator;
}

// Forgets the payload, its error and the taken list together, because a fresh read holds every
// resource again; then reads at once.
void ResourceLocator::ReloadPayloadLocked() {
  payloadRead = false;
  payload.reset();
  payloadError.clear();
  taken.clear();
  LoadPayloadLocked();
}

// Types compare through SameResourceType, so a resource taken as "#10" is found when asked for as
// "#010".
bool ResourceLocator::WasTakenLocked(std::string_view type, uint32_t id) const {
  for (const auto& [takenType, takenId] : taken)
    if (takenId == id && SameResourceType(takenType, type)) return true;
  return false;
}

// payloadRead is set before reading, so a missing or damaged file is tried only once until a
// reload. The zero-byte read serves only for the file size; the trailer is then read from the last
// kTrailerSize bytes, or from offset 0 when the file is shorter.
void ResourceLocator::LoadPayloadLocked() {
  if (payloadRead) return;
  payloadRead = true;
  auto tail = ReadFileSlice(executablePath, 0, 0);
  if (!tail) {
    payloadError = tail.Error();
    return;
  }
  uint64_t size = tail->fileSize;
  auto end = ReadFileSlice(executablePath, size >= Payload::kTrailerSize ? size - Payload::kTrailerSize : 0,
                           Payload::kTrailerSize);
  // A file without the magic leaves payloadError empty, so an absent payload is not an error.
  if (!end || !Payload::HasMagic(end->bytes)) return;  // no payload: built-in resources serve
  auto read = Payload::FromFile(executablePath);
  if (read)
    payload = std::move(*read);
  else
    payloadError = read.Error();
}

const Payload* ResourceLocator::ExecutablePayload() {
  std::lock_guard lock(mutex);
  // An earlier Take left holes in the copy, so the whole payload is read again before a pointer to
  // it is handed out.
  if (!taken.empty()) ReloadPayloadLocked();
  LoadPayloadLocked();
  return payload ? &*payload : nullptr;
}

std::string ResourceLocator::ExecutablePayloadError() {
  std::lock_guard lock(mutex);
  LoadPayloadLocked();
  return payloadError;
}

std::optional<Bytes> ResourceLocator::TakeExecutableResource(std::string_view type, uint32_t id) {
  std::lock_guard lock(mutex);
  // Taking the same resource a second time first reads the executable again, so the second Take
  // finds it. The pair is recorded only when Take returned bytes.
  if (WasTakenLocked(type, id)) ReloadPayloadLocked();
  LoadPayloadLocked();
  if (!payload) return std::nullopt;
  auto bytes = payload->Take(type, id);
  if (bytes) taken.emplace_back(std::string(type), id);
  return bytes;
}

std::optional<Bytes> ResourceLocator::FindExecutableLocked(std::string_view type, uint32_t id) {
  if (WasTakenLocked(type, id)) ReloadPayloadLocked();
  LoadPayloadLocked();
  // A payload that lacks the resource still falls through to the built-in entries of module "".
  if (payload)
    if (const auto* entry = payload->Find(type, id)) return entry->data;
  return FindBuiltin(builtins, "", type, id);
}

std::optional<Bytes> ResourceLocator::FindExecutableResource(std::string_view type, uint32_t id) {
  std::lock_guard lock(mutex);
  return FindExecutableLocked(type, id);
}

std::optional<Bytes> ResourceLocator::FindModuleFileLocked(std::string_view module, std::string_view type,
                                                           uint32_t id) {
  if (!IsSafeModuleName(module)) return std::nullopt;
  auto searchPath = ModuleSearchPathLocked();
  // The path is rebuilt on every call from the variable and the setting, so a change to either
  // clears every cached module.
  if (searchPath != cachedSearchPath) {
    modules.clear();
    cachedSearchPath = searchPath;
  }
  std::string key = ToLowerAscii(module);
  auto cached = modules.find(key);
  if (cached == modules.end()) {
    if (auto path = LocateModuleIn(searchPath, module)) {
      auto pe = PeResources::FromFile(*path);
      // Only successful parses are cached: a missing or rejected file is looked up again on the
      // next call.
      if (pe) cached = modules.emplace(key, std::make_shared<const PeResources>(std::move(*pe))).first;
    }
  }
  if (cached != modules.end())
    if (auto found = cached->second->Find(type, id)) return std::move(*found);
  return std::nullopt;
}

std::optional<Bytes> ResourceLocator::FindModuleResource(std::string_view module, std::string_view type,
                                                         uint32_t id) {
  std::lock_guard lock(mutex);
  if (module.empty()) return FindExecutableLocked(type, id);
  if (auto found = FindModuleFileLocked(module, type, id)) return found;
  return FindBuiltin(builtins, module, type, id);
}

std::optional<Bytes> ResourceLocator::FindModuleFileResource(std::string_view module, std::string_view type,
                                                             uint32_t id) {
  std::lock_guard lock(mutex);
  if (module.empty()) return std::nullopt;
  return FindModuleFileLocked(module, type, id);
}

std::optional<Bytes> ResourceLocator::FindBuiltinModuleResource(std::string_view module,
                                                                std::string_view type, uint32_t id) {
  if (module.empty()) return std::nullopt;
  return FindBuiltin(builtins, module, type, id);
}

void ResourceLocator::SetModuleSearchPath(std::vector<std::string> folders) {
  std::lock_guard lock(mutex);
  settingFolders = std::move(folders);
}

std::vector<std::string> ResourceLocator::ModuleSearchPath() const {
  std::lock_guard lock(mutex);
  return ModuleSearchPathLocked();
}

// Variable folders come first. For "a::b:" the loop yields "a", skips the empty entry, yields "b",
// then stops at the trailing colon.
std::vector<std::string> ResourceLocator::ModuleSearchPathLocked() const {
  std::vector<std::string> folders;
  if (const char* variable = std::getenv(kModulePathVariable)) {
    std::string_view rest = variable;
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view folder = rest.substr(0, colon);
      if (!folder.empty()) folders.emplace_back(folder);  // an empty entry does not mean "here"
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const auto& folder : settingFolders)
    if (!folder.empty()) folders.push_back(folder);
  return folders;
}

std::optional<std::string> ResourceLocator::LocateModule(std::string_view module) const {
  if (!IsSafeModuleName(module)) return std::nullopt;
  return LocateModuleIn(ModuleSearchPath(), module);
}

// Within one folder the exact name wins; otherwise the case-insensitive matches are sorted, so the
// file chosen does not depend on readdir order. Unopenable folders are skipped.
std::optional<std::string> ResourceLocator::LocateModuleIn(const std::vector<std::string>& folders,
                                                           std::string_view module) {
  for (const auto& folder : folders) {
    std::string exact = Join(folder, module);
    if (IsRegularFile(exact)) return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir))
      if (EqualsIgnoreCase(entry->d_name, module)) matches.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(matches.begin(), matches.end());
    for (const auto& name : matches)
      if (std::string path = Join(folder, name); IsRegularFile(path)) return path;
  }
  return std::nullopt;
}

}  // namespace gk::resources
