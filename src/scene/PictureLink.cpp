/*
 * Decides whether a slide's picture key leads to anything, and reports each key that does not, at
 * most once per process. A key resolves in three cases: it is empty, the resource manager holds
 * records for it, or it is a module key whose stamp finds a "DDS" module resource.
 * DescribeResourceKey writes the key into the report text.
 */
#include "scene/PictureLink.h"

#include <mutex>
#include <set>

#include "platform/gfx/TextureLoader.h"
#include "platform/resources/ResourceLookup.h"

namespace gk {

bool NamesAPicture(const ResourceKey& key) {
  return !key.name.empty() || key.stamp != 0;
}

bool PictureLinkResolves(const QX_DocResManager& manager, const ResourceKey& key) {
  // The empty link asks for no picture, so it counts as resolved and is never reported.
  if (!NamesAPicture(key)) return true;
  if (const auto* records = manager.FindRecords(key); records && !records->empty()) return true;
  const bool moduleKey = key.name.empty() || QX_DocResManager::IsModuleName(key.name);
  if (!moduleKey) return false;
  return resources::FindModuleResource(ToUtf8(key.name), "DDS", static_cast<uint32_t>(key.stamp)).has_value();
}

std::string DescribeResourceKey(const ResourceKey& key) {
  if (key.name.empty() || QX_DocResManager::IsModuleName(key.name))
    return (key.name.empty() ? std::string("(executable)") : ToUtf8(key.name)) + " #" +
           std::to_string(key.stamp);
  return ToUtf8(key.name) + " @" + std::to_string(key.stamp);
}

void ReportUnresolvedPicture(const ResourceKey& key) {
  // Every display and every device reset loads the slide's picture again: the link is reported once.
  static std::mutex mutex;
  static std::set<ResourceKey> reported;
  {
    std::lock_guard lock(mutex);
    // insert returns false in .second when the key is already in the set, so later reloads stop
    // here. The report runs outside the lock.
    if (!reported.insert(key).second) return;
  }
  gfx::ReportPictureProblem("the slide picture " + DescribeResourceKey(key) + " is not in the show");
}

}  // namespace gk
