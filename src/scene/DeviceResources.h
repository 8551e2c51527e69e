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
#include "platform/gfx/Effect.h"
#include "platform/gfx/Resources.h"
#include "platform/gfx/TextureLoader.h"
#include "platform/text/Font.h"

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

// Two render-target textures of one size (A8R8G8B8, one level, default pool) that an object draws into
// in turn. They belong to the resource table, which releases them before a device reset and makes them
// again after it; objects hold the pair, never the textures across frames. A pair made from a source
// texture starts, and starts again after a reset, as a copy of it.
struct RenderTargetPair {
  gfx::TexturePtr textures[2];
  uint32_t width = 0, height = 0;  // as the device made them
  uint32_t index = 0;              // the one in use
  gfx::TexturePtr source;          // copied into both when made, or null
  uint32_t count = 2;              // 1: a single target (textures[1] stays null)
  uint32_t generation = 0;  // counts the times the textures were made: what was drawn into them is gone

  bool Ready() const { return textures[0] && (count < 2 || textures[1]); }
  const gfx::TexturePtr& Current() const { return textures[index & 1]; }
  const gfx::TexturePtr& Other() const { return textures[(index + 1) & 1]; }
};

class DeviceResources : public QX_DocResDeviceSide {
 public:
  // Builds a texture set for every image key of the manager, on `device`. The device must outlive
  // this object's use (the textures themselves may outlive it).
  // backgroundDecode: pictures are decoded on a thread of their own, and each texture is filled when its
  // pixels are ready (UploadReadyTextures), or when it is first drawn with, whichever comes first: a show
  // starts with the pictures its first frame draws, not with all of them.
  DeviceResources(QX_DocResManager& manager, gfx::Device& device, bool backgroundDecode = false);
  ~DeviceResources() override;

  // Builds the device side of `manager` on `device` and attaches it.
  static DeviceResources& Attach(QX_DocResManager& manager, gfx::Device& device,
                                 bool backgroundDecode = false);
  // The device side of a manager, or null.
  static DeviceResources* Of(QX_DocResManager* manager);
  // That of the current resource manager, or null.
  static DeviceResources* Current();

  // The set of an image key. A key whose set is empty but which has records (records adopted from an
  // old sprite record, for a file key as well as a module key) gets one texture per record, with the
  // key's frame times. A module key ("....dll") or a key without a name that the document does not
  // carry is made from the module's (or the executable's) "DDS" resource of the stamp's id. A file the
  // document does not carry gives an empty set; the disk is never read.
  const TextureSet& GetTextureSet(const ResourceKey& key);
  // The set of a frame-list key (a sprite whose TextureSource is 1): the resource is an archive fragment,
  // a counted list of float32 frame times and a counted list of resource records, one texture per
  // record. For a module key the fragment comes from the module's file, then the document's record,
  // then our built-in library; bytes that are no frame list are taken as one picture. Other keys give
  // GetTextureSet.
  const TextureSet& GetFrameListSet(const ResourceKey& key);
  // One texture from one resource record.
  TextureInfo CreateTexture(const ResourceRecord& record);
  // The running executable's own "DDS" resource `id` as a texture (shared per id).
  TextureInfo ExecutableTexture(uint32_t id);

  // A new instance of the effect for a key: the compiled effect the document files there (else a real
  // module file's), run as itself when it loads and translates; otherwise the GLSL registered under the
  // key (EffectLibrary::CreateForKey). Null when there is neither. The resource table tells it about
  // device resets.
  gfx::EffectPtr CreateEffect(const ResourceKey& key);
  // Effects and fonts made elsewhere that should hear about device resets (held weakly).
  void Track(const gfx::EffectPtr& effect);
  void Track(const FontPtr& font);
  // A render-target pair of the resource table (see RenderTargetPair); its textures are null when the
  // device cannot make them.
  std::shared_ptr<RenderTargetPair> MakeRenderTargets(uint32_t width, uint32_t height,
                                                      gfx::TexturePtr source = nullptr, uint32_t count = 2);

  // Before a device reset: effects and fonts are told the device is lost and every render-target pair
  // lets go of its textures. ResumeDeviceResources (after the reset) tells them the device is back and
  // makes the pairs again; without a suspension before it, it does nothing.
  void SuspendDeviceResources() override;
  void ResumeDeviceResources() override;
  bool HasTextures(const ResourceKey& key) const override {
    auto it = textureSets_.find(key);
    return it != textureSets_.end() && !it->second.textures.empty();
  }

  // Fills the textures whose pictures have been decoded since, without waiting for the others; true
  // when none is left to fill. Called once a frame, on the device's thread.
  bool UploadReadyTextures();

  // Lets go of the bytes of the file pictures whose sets hold their textures: each texture keeps its
  // picture (decoded, or being decoded from bytes of its own), and a set that holds textures is never
  // made again from its records. Module pictures, pictures that gave no texture and every other kind of
  // record (sounds, meshes) keep their bytes. The document cannot be written back whole afterwards: this
  // is for players, once the show is made. Returns the number of bytes let go.
  size_t ReleasePictureBytes();

  gfx::Device& Device() { return device_; }
  QX_DocResManager& Manager() { return manager_; }
  // How many images were decoded so far (each image once per manager).
  size_t DecodeCount() const { return decodeCount_; }

  // Device objects that higher layers build from this manager's records (meshes), kept under a name
  // of their choosing for as long as this device side lives.
  std::shared_ptr<void>& Attachment(const std::string& name) { return attachments_[name]; }

 private:
  TextureInfo FromBytes(std::span<const uint8_t> bytes);
  // Fills an empty set with one texture per record.
  void FillSet(TextureSet& set, const QX_DocResManager::RecordList& records,
               const std::vector<float>* frameTimes);

  QX_DocResManager& manager_;
  gfx::Device& device_;
  std::map<ResourceKey, TextureSet> textureSets_;
  std::map<ResourceKey, size_t> recordsTried_;  // keys whose records were tried and gave no texture
  std::map<ResourceKey, TextureSet> frameListSets_;
  std::map<std::pair<qx_string, int32_t>, TextureInfo> moduleCache_;  // (module name, id)
  std::map<uint32_t, TextureInfo> executableCache_;                   // executable "DDS" by id
  size_t decodeCount_ = 0;
  std::vector<std::weak_ptr<gfx::Effect>> effects_;
  std::vector<std::weak_ptr<Font>> fonts_;
  std::vector<std::weak_ptr<RenderTargetPair>> renderTargets_;
  bool suspended_ = false;

  std::unique_ptr<gfx::TextureDecodeQueue> decodeQueue_;
  std::vector<std::weak_ptr<gfx::Texture>> pendingTextures_;

  std::map<std::string, std::shared_ptr<void>> attachments_;  // destroyed first
};

// GetTextureSet on the current resource manager; an empty set when there is none.
const TextureSet& GetTextureSet(const ResourceKey& key);
// GetFrameListSet on the current resource manager; an empty set when there is none.
const TextureSet& GetFrameListSet(const ResourceKey& key);

// Our effect for a key on the current device (see DeviceResources::CreateEffect), tracked by the
// current resource manager when it has a device side. Null without a device or a registered effect.
gfx::EffectPtr CreateEffect(const ResourceKey& key);

// A render-target pair on the current device, kept by the current resource manager across device
// resets when it has a device side (otherwise the caller's alone).
std::shared_ptr<RenderTargetPair> MakeRenderTargets(uint32_t width, uint32_t height,
                                                    gfx::TexturePtr source = nullptr, uint32_t count = 2);

}  // namespace gk
