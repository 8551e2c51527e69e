#pragma once
// The device side of a resource manager: the textures built from the document's image records for
// one display's device. Each resource manager has its own, with its own texture cache, so textures
// never cross devices. Objects reach it through GetTextureSet on the current resource manager.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "document/ArchiveTypes.h"
#include "document/QX_DocResManager.h"
#include "platform/gfx/Resources.h"

namespace gk {
namespace gfx {
class Device;
}

// A texture with the size of the image it came from. Empty: no texture, 0 × 0, aspect 1.
struct TextureInfo {
  gfx::TexturePtr texture;
  uint32_t width = 0, height = 0;
  float aspect = 1.0f;  // height / width
};

// The textures filed under one image key: one per record (animation frames), with the frame times.
struct TextureSet {
  std::vector<gfx::TexturePtr> textures;
  uint32_t width = 0, height = 0;
  float aspect = 1.0f;
  std::vector<float> frameTimes;
  uint32_t frameIndex = 0;

  bool Empty() const { return textures.empty(); }
  // The texture of the current frame, or null.
  gfx::TexturePtr Current() const {
    return textures.empty() ? nullptr : textures[frameIndex < textures.size() ? frameIndex : 0];
  }
};

class DeviceResources : public QX_DocResDeviceSide {
 public:
  // Builds a texture set for every image key of the manager, on `device`. The device must outlive
  // this object's use (the textures themselves may outlive it).
  DeviceResources(QX_DocResManager& manager, gfx::Device& device);

  // Builds the device side of `manager` on `device` and attaches it.
  static DeviceResources& Attach(QX_DocResManager& manager, gfx::Device& device);
  // The device side of a manager, or null.
  static DeviceResources* Of(QX_DocResManager* manager);
  // That of the current resource manager, or null.
  static DeviceResources* Current();

  // The set of an image key. A module key ("....dll") or a key without a name that the document does
  // not carry is made from the module's (or the executable's) "DDS" resource of the stamp's id. A file
  // the document does not carry gives an empty set; the disk is never read.
  const TextureSet& GetTextureSet(const ResourceKey& key);
  // One texture from one resource record.
  TextureInfo CreateTexture(const ResourceRecord& record);
  // The running executable's own "DDS" resource `id` as a texture (shared per id).
  TextureInfo ExecutableTexture(uint32_t id);

  gfx::Device& Device() { return device_; }
  QX_DocResManager& Manager() { return manager_; }
  // How many images were decoded so far (each image once per manager).
  size_t DecodeCount() const { return decodeCount_; }

  // Device objects that higher layers build from this manager's records (meshes), kept under a name
  // of their choosing for as long as this device side lives.
  std::shared_ptr<void>& Attachment(const std::string& name) { return attachments_[name]; }

 private:
  TextureInfo FromBytes(std::span<const uint8_t> bytes);

  QX_DocResManager& manager_;
  gfx::Device& device_;
  std::map<ResourceKey, TextureSet> textureSets_;
  std::map<std::pair<qx_string, int32_t>, TextureInfo> moduleCache_;  // (module name, id)
  std::map<uint32_t, TextureInfo> executableCache_;                    // executable "DDS" by id
  size_t decodeCount_ = 0;
  std::map<std::string, std::shared_ptr<void>> attachments_;  // destroyed first
};

// GetTextureSet on the current resource manager; an empty set when there is none.
const TextureSet& GetTextureSet(const ResourceKey& key);

}  // namespace gk
