/*
 * Builds and keeps one device's textures, effects, fonts and render targets for a document's
 * resource manager. Attach creates it and gives it to the manager, and the free functions at the
 * end reach it through DeviceResources::Current(). The constructor makes a texture set for every
 * image key at once; ReleasePictureBytes can then drop the document's copies of file pictures that
 * have textures. Effects, fonts and render-target pairs are tracked through weak pointers, so the
 * device-reset calls reach the live ones without keeping them alive.
 */
#include "scene/DeviceResources.h"

#include <algorithm>
#include <memory>

#include "document/ArchiveFieldIO.h"
#include "document/DocumentError.h"
#include "document/FieldPath.h"
#include "document/QX_IOF_R.h"
#include "document/ResourceBuffer.h"
#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/TextureLoader.h"
#include "platform/resources/ResourceLookup.h"
#include "scene/SceneContext.h"

namespace gk {

namespace {

// Draws `source` over the whole of `target` (level 0), then puts the render target back.
void CopyInto(gfx::Device& device, const gfx::TexturePtr& source, const gfx::TexturePtr& target) {
  struct Vertex {
    float x, y, z, rhw, u, v;
  };
  const float w = static_cast<float>(target->Width()), h = static_cast<float>(target->Height());
  // The half-pixel shift lines up texel centres with pixel centres, so the copy is not moved or
  // blurred. The strip's corners run bottom-left, top-left, bottom-right, top-right.
  const Vertex quad[4] = {{-0.5f, h - 0.5f, 0, 1, 0, 1},
                          {-0.5f, -0.5f, 0, 1, 0, 0},
                          {w - 0.5f, h - 0.5f, 0, 1, 1, 1},
                          {w - 0.5f, -0.5f, 0, 1, 1, 0}};
  constexpr uint32_t kFvf = gfx::D3DFVF_XYZRHW | gfx::D3DFVF_TEX1;
  gfx::VertexBufferPtr buffer;
  // A failure before the render target changes returns with no state changed and the target's
  // contents as they were.
  if (gfx::Failed(device.CreateVertexBuffer(sizeof quad, gfx::D3DUSAGE_WRITEONLY, kFvf, gfx::D3DPOOL_MANAGED,
                                            &buffer)))
    return;
  if (!gfx::FillBuffer(buffer, quad, sizeof quad)) return;

  gfx::SurfacePtr saved, level;
  device.GetRenderTarget(0, &saved);
  target->GetSurfaceLevel(0, &level);
  if (gfx::Failed(device.SetRenderTarget(0, level))) return;
  // The three states changed below are read first and put back afterwards; the texture and the
  // stream source are cleared rather than restored.
  uint32_t blend = 0, colorArg = 0, colorOp = 0;
  device.GetRenderState(gfx::D3DRS_ALPHABLENDENABLE, &blend);
  device.GetTextureStageState(0, gfx::D3DTSS_COLORARG1, &colorArg);
  device.GetTextureStageState(0, gfx::D3DTSS_COLOROP, &colorOp);
  device.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
  device.SetTextureStageState(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
  device.SetTexture(0, source);
  device.SetVertexShader(nullptr);
  device.SetFVF(kFvf);
  device.SetStreamSource(0, buffer, 0, sizeof(Vertex));
  device.DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, 0, 2);
  device.SetTexture(0, nullptr);
  device.SetStreamSource(0, nullptr, 0, 0);
  device.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, blend);
  device.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, colorArg);
  device.SetTextureStageState(0, gfx::D3DTSS_COLOROP, colorOp);
  if (saved) device.SetRenderTarget(0, saved);
}

// Makes (or makes again) the textures of a pair on `device`; both null when the device refuses.
void MakeTargets(gfx::Device& device, RenderTargetPair& pair) {
  // The old textures go first, and the generation rises on every call, whether or not the new
  // textures can be made.
  for (auto& texture : pair.textures) texture.reset();
  ++pair.generation;
  // At most two textures are made: count 1 makes only textures[0], and any count above 2 still
  // makes two.
  for (uint32_t i = 0; i < pair.count && i < 2; ++i) {
    gfx::TexturePtr& texture = pair.textures[i];
    if (gfx::Failed(device.CreateTexture(pair.width, pair.height, 1, gfx::D3DUSAGE_RENDERTARGET,
                                         gfx::D3DFMT_A8R8G8B8, gfx::D3DPOOL_DEFAULT, &texture)) ||
        !texture) {
      // All or nothing: one failed texture leaves both slots null.
      pair.textures[0].reset();
      pair.textures[1].reset();
      return;
    }
  }
  // The device may adjust the size it was asked for.
  gfx::SurfaceDesc desc;
  if (gfx::Succeeded(pair.textures[0]->GetLevelDesc(0, &desc))) {
    pair.width = desc.width;
    pair.height = desc.height;
  }
  // Each texture that is made starts as a copy of source, so a pair made again after a reset
  // begins from the same picture.
  if (pair.source)
    for (auto& texture : pair.textures)
      if (texture) CopyInto(device, pair.source, texture);
}

// Removes the expired weak pointers, so the tracking lists do not grow with dead entries.
template <class T>
void Sweep(std::vector<std::weak_ptr<T>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
}

}  // namespace

DeviceResources::DeviceResources(QX_DocResManager& manager, gfx::Device& device, bool backgroundDecode)
    : manager_(manager), device_(device) {
  // With background decoding, FromBytes goes through decodeQueue_ instead of decoding at once.
  if (backgroundDecode) decodeQueue_ = std::make_unique<gfx::TextureDecodeQueue>(1);
  // Where a key is stored twice, the later entry counts.
  std::map<ResourceKey, const QX_DocResManager::RecordList*> images;
  // The map keeps one record list per key, the last one filed, and visits the keys in order.
  for (const auto& entry : manager.ImageRecords()) images[entry.key] = &entry.records;
  for (const auto& [key, records] : images) {
    TextureSet& set = textureSets_[key];
    // Each record adds one texture, nulls included. The set's size and aspect are those of the
    // last record, even when that record's texture failed.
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

DeviceResources::~DeviceResources() = default;

// The manager owns the new object from here on; the reference lasts as long as the manager keeps
// it as its device side.
DeviceResources& DeviceResources::Attach(QX_DocResManager& manager, gfx::Device& device,
                                         bool backgroundDecode) {
  auto side = std::make_unique<DeviceResources>(manager, device, backgroundDecode);
  DeviceResources& ref = *side;
  manager.SetDeviceSide(std::move(side));
  return ref;
}

// Null for a null manager, or when the manager's device side is missing or of another type.
DeviceResources* DeviceResources::Of(QX_DocResManager* manager) {
  return manager ? dynamic_cast<DeviceResources*>(manager->DeviceSide()) : nullptr;
}

DeviceResources* DeviceResources::Current() {
  return Of(QX_DocResManager::Current());
}

TextureInfo DeviceResources::FromBytes(std::span<const uint8_t> bytes) {
  TextureInfo info;
  // Empty bytes give an empty info and are not counted. Every other call counts as a decode,
  // failed ones included.
  if (bytes.empty()) return info;
  gfx::ImageInfo image;
  ++decodeCount_;
  // The queued texture exists at once and is kept in pendingTextures_ until UploadReadyTextures
  // finds it finished.
  if (decodeQueue_) {
    if (gfx::Failed(
            gfx::CreateTextureFromFileInMemoryLater(device_, bytes, *decodeQueue_, &info.texture, &image)) ||
        !info.texture)
      return TextureInfo{};
    pendingTextures_.push_back(info.texture);
  } else if (gfx::Failed(gfx::CreateTextureFromFileInMemory(device_, bytes, 1, &info.texture, &image)) ||
             !info.texture) {
    return TextureInfo{};
  }
  info.width = image.width;
  info.height = image.height;
  // Aspect is height over width: 800 by 600 gives 0.75, and a zero width gives 1.
  info.aspect = image.width ? static_cast<float>(image.height) / static_cast<float>(image.width) : 1.0f;
  return info;
}

bool DeviceResources::UploadReadyTextures() {
  // An entry leaves the list when its texture is gone or FinishPending(false) returns true. The
  // result is true once nothing is pending.
  std::erase_if(pendingTextures_, [](const std::weak_ptr<gfx::Texture>& weak) {
    const gfx::TexturePtr texture = weak.lock();
    return !texture || texture->FinishPending(false);
  });
  return pendingTextures_.empty();
}

size_t DeviceResources::ReleasePictureBytes() {
  // Where a key is stored twice, the later entry is the one its set was built from.
  std::map<ResourceKey, QX_DocResManager::RecordList*> images;
  for (auto& entry : manager_.ImageRecords()) images[entry.key] = &entry.records;
  size_t released = 0;
  for (const auto& [key, records] : images) {
    auto set = textureSets_.find(key);
    // Skipped: keys without a set, empty lists, and sets whose texture count no longer matches the
    // records.
    if (set == textureSets_.end() || records->empty() || set->second.textures.size() != records->size())
      continue;
    const bool allMade = std::all_of(set->second.textures.begin(), set->second.textures.end(),
                                     [](const gfx::TexturePtr& texture) { return texture != nullptr; });
    const bool allFiles = std::all_of(records->begin(), records->end(),
                                      [](const ResourceRecord& record) { return !record.path.empty(); });
    // Bytes go only when every record made a texture and every record is a file record; a key with
    // any module or executable record keeps all its bytes.
    if (!allMade || !allFiles) continue;
    for (ResourceRecord& record : *records) {
      released += record.data.size();
      // Swapping with an empty vector gives the memory back, which clear() need not do.
      std::vector<uint8_t>().swap(record.data);
    }
  }
  return released;
}

TextureInfo DeviceResources::CreateTexture(const ResourceRecord& record) {
  // A file record: only the bytes the document carries. The path names a file on the authoring
  // machine; a document never makes the player read a file of its choosing.
  if (!record.path.empty()) return FromBytes(record.data);

  // Non-file records are cached by (module, id), misses included, so each pair is looked up and
  // decoded at most once per device side.
  const auto cacheKey = std::make_pair(record.module, record.id);
  if (auto it = moduleCache_.find(cacheKey); it != moduleCache_.end()) return it->second;
  TextureInfo info;
  const auto id = static_cast<uint32_t>(record.id);
  if (record.module.empty()) {
    // The executable itself: what the document carries, then the player's own resource.
    info = FromBytes(record.data);
    if (!info.texture)
      if (auto bytes = resources::FindExecutableResource("DDS", id)) info = FromBytes(*bytes);
  } else {
    // A module: its real file wins; then the picture the document carries under the key; our built-in
    // stand-in only when the document has none. The player's own resources never serve a module key.
    const std::string module = ToUtf8(record.module);
    if (auto bytes = resources::FindModuleFileResource(module, "DDS", id)) info = FromBytes(*bytes);
    if (!info.texture) info = FromBytes(record.data);
    if (!info.texture)
      if (auto bytes = resources::FindBuiltinModuleResource(module, "DDS", id)) info = FromBytes(*bytes);
    if (!info.texture) {
      info.width = 800;  // the size a missing module picture is taken to have
      info.height = 600;
      info.aspect = 0.75f;
    }
  }
  moduleCache_[cacheKey] = info;
  return info;
}

TextureInfo DeviceResources::ExecutableTexture(uint32_t id) {
  // Results are cached per id, misses included, so a missing resource is searched for only once.
  if (auto it = executableCache_.find(id); it != executableCache_.end()) return it->second;
  TextureInfo info;
  if (auto bytes = resources::FindExecutableResource("DDS", id)) info = FromBytes(*bytes);
  executableCache_[id] = info;
  return info;
}

void DeviceResources::FillSet(TextureSet& set, const QX_DocResManager::RecordList& records,
                              const std::vector<float>* frameTimes) {
  // The textures collect in a local list, so a set whose records all fail keeps what it had.
  std::vector<gfx::TexturePtr> textures;
  TextureInfo last;
  for (const ResourceRecord& record : records) {
    TextureInfo info = CreateTexture(record);
    textures.push_back(info.texture);
    last = info;
  }
  // A set holds textures only when at least one of them could be made.
  if (std::none_of(textures.begin(), textures.end(), [](const auto& t) { return t != nullptr; })) return;
  set.textures = std::move(textures);
  set.width = last.width;
  set.height = last.height;
  set.aspect = last.aspect;
  // The frame index goes back to 0 for the new textures. The frame times are replaced only when
  // there is more than one record and times are given; otherwise the old ones stay.
  set.frameIndex = 0;
  if (records.size() > 1 && frameTimes) set.frameTimes = *frameTimes;
}

const TextureSet& DeviceResources::GetTextureSet(const ResourceKey& key) {
  // operator[] adds an empty set the first time a key is looked up. A set that has textures is
  // returned as it is and never rebuilt.
  TextureSet& set = textureSets_[key];
  if (!set.textures.empty()) return set;
  const QX_DocResManager::RecordList* records = manager_.FindRecords(key);
  const bool moduleKey = key.name.empty() || QX_DocResManager::IsModuleName(key.name);
  if (records && !records->empty()) {
    // Records the set was not built from (adopted from an old sprite record): one texture per record.
    // Records that gave no texture are not decoded again until more are filed.
    size_t& tried = recordsTried_[key];
    // The set is filled again only when the record count has changed since the last try: three
    // records that gave no texture are not decoded again until a fourth is filed.
    if (tried != records->size()) {
      tried = records->size();
      FillSet(set, *records, manager_.FrameTimes(key));
    }
    // A named key returns here even with an empty set. A module key whose records gave nothing
    // goes on to the module lookup.
    if (!set.textures.empty() || !moduleKey) return set;
  }
  if (moduleKey) {
    // A key without records names a module resource: (module, id) = (name, stamp).
    ResourceRecord moduleRecord;
    // The stamp goes through uint32_t so that CreateTexture's cast back to uint32_t gives the same
    // 32 bits.
    moduleRecord.id = static_cast<int32_t>(static_cast<uint32_t>(key.stamp));
    moduleRecord.module = key.name;
    TextureInfo info = CreateTexture(moduleRecord);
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

const TextureSet& DeviceResources::GetFrameListSet(const ResourceKey& key) {
  const bool moduleKey = key.name.empty() || QX_DocResManager::IsModuleName(key.name);
  // Frame lists are kept apart from texture sets, so one module key can have both; other keys use
  // the ordinary set.
  if (!moduleKey) return GetTextureSet(key);
  TextureSet& set = frameListSets_[key];
  if (!set.textures.empty()) return set;

  const std::string module = ToUtf8(key.name);
  const auto id = static_cast<uint32_t>(key.stamp);
  const QX_DocResManager::RecordList* records = manager_.FindRecords(key);
  // The bytes come from the module's file first, then the document's first record. After that they
  // come from the executable for an empty name, or from the built-in module resources.
  std::optional<resources::Bytes> bytes =
      module.empty() ? std::nullopt : resources::FindModuleFileResource(module, "DDS", id);
  if (!bytes && records && !records->empty() && !records->front().data.empty()) bytes = records->front().data;
  if (!bytes)
    bytes = module.empty() ? resources::FindExecutableResource("DDS", id)
                           : resources::FindBuiltinModuleResource(module, "DDS", id);
  if (!bytes) return set;

  std::vector<float> times;
  QX_DocResManager::RecordList frames;
  // The bytes are read as an archive holding a "times" list and a "records" list. A DocumentError
  // while reading empties the records, so the bytes count as a plain picture.
  try {
    ResourceBuffer buffer(bytes->data(), bytes->size());
    ArchiveReader archive(buffer);
    ArchiveReaderIO io(archive);
    TransferList(io, "times", times, 4, [](FieldIO& io, float& t) { io.Float(kItemName, t); });
    TransferList(io, "records", frames, 16,
                 [](FieldIO& io, ResourceRecord& r) { io.Resource(kItemName, r); });
  } catch (const DocumentError&) {
    frames.clear();
  }
  if (frames.empty()) {
    // Not a frame list: the resource is a picture of its own.
    TextureInfo info = FromBytes(*bytes);
    if (info.texture) {
      set.textures = {info.texture};
      set.width = info.width;
      set.height = info.height;
      set.aspect = info.aspect;
    }
    return set;
  }
  FillSet(set, frames, &times);
  return set;
}

gfx::EffectPtr DeviceResources::CreateEffect(const ResourceKey& key) {
  // The show's own bytes for the key (its last record), else a real module file's RT_RCDATA resource.
  std::vector<uint8_t> bytes;
  if (const auto* records = manager_.FindRecords(key); records && !records->empty())
    bytes = records->back().data;
  // The module-file fallback runs only for module names that have no document bytes. CreateForKey
  // gets whatever bytes were found, possibly none.
  if (bytes.empty() && QX_DocResManager::IsModuleName(key.name))
    if (auto found = resources::FindModuleFileResource(ToUtf8(key.name), "#10", uint32_t(key.stamp)))
      bytes = std::move(*found);
  gfx::EffectPtr effect = gfx::EffectLibrary::CreateForKey(device_, {ToUtf8(key.name), key.stamp}, bytes);
  Track(effect);
  return effect;
}

void DeviceResources::Track(const gfx::EffectPtr& effect) {
  if (!effect) return;
  // Only weak pointers are kept, and dead ones are swept before each add, so tracking never keeps
  // an effect alive.
  Sweep(effects_);
  effects_.push_back(effect);
}

void DeviceResources::Track(const FontPtr& font) {
  if (!font) return;
  Sweep(fonts_);
  fonts_.push_back(font);
}

std::shared_ptr<RenderTargetPair> DeviceResources::MakeRenderTargets(uint32_t width, uint32_t height,
                                                                     gfx::TexturePtr source, uint32_t count) {
  auto pair = std::make_shared<RenderTargetPair>();
  pair->count = count;
  pair->width = width;
  pair->height = height;
  pair->source = std::move(source);
  // While suspended, the pair is made without textures; ResumeDeviceResources makes them along
  // with the rest.
  if (!suspended_) MakeTargets(device_, *pair);
  Sweep(renderTargets_);
  renderTargets_.push_back(pair);
  return pair;
}

// Effects and fonts are told the device is lost, and the render-target textures are dropped.
// suspended_ then makes new pairs wait for the resume.
void DeviceResources::SuspendDeviceResources() {
  for (auto& weak : effects_)
    if (auto effect = weak.lock()) effect->OnLostDevice();
  for (auto& weak : fonts_)
    if (auto font = weak.lock()) font->OnLostDevice();
  for (auto& weak : renderTargets_)
    if (auto pair = weak.lock()) pair->textures[0].reset(), pair->textures[1].reset();
  suspended_ = true;
}

void DeviceResources::ResumeDeviceResources() {
  // A resume without a suspend does nothing, so live pairs are not made again.
  if (!suspended_) return;
  suspended_ = false;
  // Dead entries go first. Then the effects and fonts are reset, and every live pair gets new
  // textures and starts again at index 0.
  Sweep(effects_);
  Sweep(fonts_);
  Sweep(renderTargets_);
  for (auto& weak : effects_)
    if (auto effect = weak.lock()) effect->OnResetDevice();
  for (auto& weak : fonts_)
    if (auto font = weak.lock()) font->OnResetDevice();
  for (auto& weak : renderTargets_)
    if (auto pair = weak.lock()) {
      pair->index = 0;
      MakeTargets(device_, *pair);
    }
}

// The free functions use the current manager's device side. Without one they return a shared empty
// set, so callers always get a reference.
const TextureSet& GetTextureSet(const ResourceKey& key) {
  static const TextureSet empty;
  if (auto* resources = DeviceResources::Current()) return resources->GetTextureSet(key);
  return empty;
}

const TextureSet& GetFrameListSet(const ResourceKey& key) {
  static const TextureSet empty;
  if (auto* resources = DeviceResources::Current()) return resources->GetFrameListSet(key);
  return empty;
}

gfx::EffectPtr CreateEffect(const ResourceKey& key) {
  if (auto* resources = DeviceResources::Current()) return resources->CreateEffect(key);
  // Without a device side, the effect comes from the library's description alone, with no document
  // bytes, and is not tracked.
  gfx::Device* device = CurrentDevice();
  const gfx::EffectDescription* description = gfx::EffectLibrary::Find({ToUtf8(key.name), key.stamp});
  if (!device || !description) return nullptr;
  return gfx::EffectLibrary::CreateFromDescription(*device, *description);
}

std::shared_ptr<RenderTargetPair> MakeRenderTargets(uint32_t width, uint32_t height, gfx::TexturePtr source,
                                                    uint32_t count) {
  // The device side is used only when it belongs to the current device. Otherwise the pair is made
  // on the current device and is not tracked; when there is no current device, it has no textures.
  if (auto* resources = DeviceResources::Current(); resources && &resources->Device() == CurrentDevice())
    return resources->MakeRenderTargets(width, height, std::move(source), count);
  auto pair = std::make_shared<RenderTargetPair>();
  pair->count = count;
  pair->width = width;
  pair->height = height;
  pair->source = std::move(source);
  if (gfx::Device* device = CurrentDevice()) MakeTargets(*device, *pair);
  return pair;
}

}  // namespace gk
