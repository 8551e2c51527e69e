#include "scene/DeviceResources.h"

#include <memory>

#include "platform/gfx/Device.h"
#include "platform/gfx/TextureLoader.h"
#include "platform/resources/ResourceLookup.h"

namespace gk {

DeviceResources::DeviceResources(QX_DocResManager& manager, gfx::Device& device)
    : manager_(manager), device_(device) {
  // Where a key is stored twice, the later entry counts.
  std::map<ResourceKey, const QX_DocResManager::RecordList*> images;
  for (const auto& entry : manager.ImageRecords()) images[entry.key] = &entry.records;
  for (const auto& [key, records] : images) {
    TextureSet& set = textureSets_[key];
    for (const ResourceRecord& record : *records) {
      TextureInfo info = CreateTexture(record);
      set.textures.push_back(info.texture);
      set.width = info.width;
      set.height = info.height;
      set.aspect = info.aspect;
    }
    if (records->size() > 1)
      if (const auto* times = manager.FrameTimes(key)) set.frameTimes = *times;
  }
}

DeviceResources& DeviceResources::Attach(QX_DocResManager& manager, gfx::Device& device) {
  auto side = std::make_unique<DeviceResources>(manager, device);
  DeviceResources& ref = *side;
  manager.SetDeviceSide(std::move(side));
  return ref;
}

DeviceResources* DeviceResources::Of(QX_DocResManager* manager) {
  return manager ? dynamic_cast<DeviceResources*>(manager->DeviceSide()) : nullptr;
}

DeviceResources* DeviceResources::Current() { return Of(QX_DocResManager::Current()); }

TextureInfo DeviceResources::FromBytes(std::span<const uint8_t> bytes) {
  TextureInfo info;
  if (bytes.empty()) return info;
  gfx::ImageInfo image;
  ++decodeCount_;
  if (gfx::Failed(gfx::CreateTextureFromFileInMemory(device_, bytes, 1, &info.texture, &image)) || !info.texture)
    return TextureInfo{};
  info.width = image.width;
  info.height = image.height;
  info.aspect = image.width ? static_cast<float>(image.height) / static_cast<float>(image.width) : 1.0f;
  return info;
}

TextureInfo DeviceResources::CreateTexture(const ResourceRecord& record) {
  // A file record: only the bytes the document carries. The path names a file on the authoring
  // machine; a document never makes the player read a file of its choosing.
  if (!record.path.empty()) return FromBytes(record.data);

  const auto cacheKey = std::make_pair(record.module, record.id);
  if (auto it = moduleCache_.find(cacheKey); it != moduleCache_.end()) return it->second;
  TextureInfo info;
  const auto id = static_cast<uint32_t>(record.id);
  std::optional<resources::Bytes> bytes =
      record.module.empty() ? resources::FindExecutableResource("DDS", id)
                            : resources::FindModuleResource(ToUtf8(record.module), "DDS", id);
  if (bytes) info = FromBytes(*bytes);
  if (!info.texture) info = FromBytes(record.data);
  if (!info.texture && !record.module.empty()) {
    info.width = 800;  // the size a missing module picture is taken to have
    info.height = 600;
    info.aspect = 0.75f;
  }
  moduleCache_[cacheKey] = info;
  return info;
}

TextureInfo DeviceResources::ExecutableTexture(uint32_t id) {
  if (auto it = executableCache_.find(id); it != executableCache_.end()) return it->second;
  TextureInfo info;
  if (auto bytes = resources::FindExecutableResource("DDS", id)) info = FromBytes(*bytes);
  executableCache_[id] = info;
  return info;
}

const TextureSet& DeviceResources::GetTextureSet(const ResourceKey& key) {
  TextureSet& set = textureSets_[key];
  if (!set.textures.empty()) return set;
  if (key.name.empty() || QX_DocResManager::IsModuleName(key.name)) {
    // A key without records names a module resource: (module, id) = (name, stamp).
    ResourceRecord moduleRecord;
    moduleRecord.id = static_cast<int32_t>(static_cast<uint32_t>(key.stamp));
    moduleRecord.module = key.name;
    const QX_DocResManager::RecordList* records = manager_.FindRecords(key);
    TextureInfo info = CreateTexture(records && !records->empty() ? records->front() : moduleRecord);
    if (info.texture) {
      set.textures = {info.texture};
      set.width = info.width;
      set.height = info.height;
      set.aspect = info.aspect;
      set.frameIndex = 0;
    }
  }
  return set;
}

const TextureSet& GetTextureSet(const ResourceKey& key) {
  static const TextureSet empty;
  if (auto* resources = DeviceResources::Current()) return resources->GetTextureSet(key);
  return empty;
}

}  // namespace gk
