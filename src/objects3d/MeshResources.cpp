#include "objects3d/MeshResources.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <utility>

#include "document/QX_DocResManager.h"
#include "params/QX_FileLink3.h"
#include "platform/gfx/Mesh.h"
#include "platform/resources/ResourceLookup.h"
#include "scene/DeviceResources.h"

namespace gk {
namespace {

std::string lastError;

// The meshes of one device side: by file-link key and by (module, id).
struct MeshCache {
  std::map<ResourceKey, MeshEntry> byKey;
  std::map<std::pair<qx_string, int32_t>, MeshEntry> byModule;
};

MeshCache* CurrentCache(DeviceResources*& resources) {
  resources = DeviceResources::Current();
  if (!resources) return nullptr;
  std::shared_ptr<void>& slot = resources->Attachment("objects3d.meshes");
  if (!slot) slot = std::make_shared<MeshCache>();
  return static_cast<MeshCache*>(slot.get());
}

MeshEntry Build(gfx::Device& device, std::span<const uint8_t> bytes) {
  MeshEntry entry;
  if (bytes.empty()) {
    lastError = "no mesh data";
    return entry;
  }
  std::string error;
  gfx::MeshPtr mesh = gfx::Mesh::LoadFromXInMemory(device, bytes.data(), bytes.size(), &error);
  if (!mesh) {
    lastError = error.empty() ? "no loadable mesh" : error;
    return entry;
  }
  entry.vertices = mesh->GetVertexBuffer();
  entry.indices = mesh->GetIndexBuffer();
  entry.vertexCount = mesh->GetNumVertices();
  entry.faceCount = mesh->GetNumFaces();
  entry.sphere = mesh->GetBoundingSphere();
  lastError.clear();
  return entry;
}

}  // namespace

const std::string& LastMeshError() {
  return lastError;
}

namespace {

// The bytes of a record: a record without a path names a module resource (an empty module name is
// the running executable), its own bytes standing in when the module has none; a record with a path
// carries the file's bytes (the path itself names a file on the authoring machine and is not read).
MeshEntry BuildFromRecord(gfx::Device& device, const ResourceRecord& record) {
  if (!record.path.empty()) return Build(device, record.data);
  const auto id = static_cast<uint32_t>(record.id);
  std::optional<resources::Bytes> bytes =
      record.module.empty() ? resources::FindExecutableResource("DDS", id)
                            : resources::FindModuleResource(ToUtf8(record.module), "DDS", id);
  MeshEntry entry;
  if (bytes) entry = Build(device, *bytes);
  if (entry.Empty() && !record.data.empty()) entry = Build(device, record.data);
  if (!bytes && record.data.empty()) {
    lastError = "no mesh resource " + std::to_string(record.id) + " in \"" +
                (record.module.empty() ? std::string("the executable") : ToUtf8(record.module)) + "\"";
  }
  return entry;
}

}  // namespace

MeshEntry GetMesh(const ResourceKey& key) {
  DeviceResources* resources = nullptr;
  MeshCache* cache = CurrentCache(resources);
  if (!cache) return {};
  if (auto it = cache->byKey.find(key); it != cache->byKey.end()) return it->second;
  MeshEntry entry;
  const QX_DocResManager::RecordList* records = resources->Manager().FindRecords(key);
  if (records && !records->empty()) {
    entry = BuildFromRecord(resources->Device(), records->front());
  } else if (key.name.empty() ? key.stamp != 0 : QX_DocResManager::IsModuleName(key.name)) {
    // A module key the document does not carry: (module, id) = (name, stamp).
    ResourceRecord moduleRecord;
    moduleRecord.id = static_cast<int32_t>(static_cast<uint32_t>(key.stamp));
    moduleRecord.module = key.name;
    entry = BuildFromRecord(resources->Device(), moduleRecord);
  } else {
    lastError = "no resource record for the mesh";
  }
  cache->byKey[key] = entry;  // a failed build is not tried again every frame
  return entry;
}

MeshEntry GetRecordMesh(const ResourceRecord& record) {
  DeviceResources* resources = nullptr;
  MeshCache* cache = CurrentCache(resources);
  if (!cache) return {};
  if (!record.path.empty()) return Build(resources->Device(), record.data);
  const auto cacheKey = std::make_pair(record.module, record.id);
  if (auto it = cache->byModule.find(cacheKey); it != cache->byModule.end()) return it->second;
  MeshEntry entry = BuildFromRecord(resources->Device(), record);
  cache->byModule[cacheKey] = entry;
  return entry;
}

gfx::TexturePtr DefaultWingTexture() {
  DeviceResources* resources = DeviceResources::Current();
  if (!resources) return nullptr;
  std::shared_ptr<void>& slot = resources->Attachment("objects3d.wing");
  if (slot) return *static_cast<gfx::TexturePtr*>(slot.get());
  constexpr uint32_t kSize = 64;
  auto holder = std::make_shared<gfx::TexturePtr>();
  gfx::TexturePtr texture;
  if (resources->Device().CreateTexture(kSize, kSize, 1, 0, gfx::D3DFMT_A8R8G8B8, gfx::D3DPOOL_MANAGED,
                                        &texture) == gfx::D3D_OK) {
    gfx::LockedRect locked;
    if (texture->LockRect(0, &locked, nullptr, 0) == gfx::D3D_OK) {
      for (uint32_t y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (uint32_t x = 0; x < kSize; ++x) {
          // u runs from the hinge to the tip, v along the body (0 at the head): a forewing toward the
          // head and a rounder hindwing behind it, dark rims, veins from the hinge, pale spots.
          const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
          auto ellipse = [&](float cu, float cv, float ru, float rv) {
            const float a = (u - cu) / ru, b = (v - cv) / rv;
            return std::sqrt(a * a + b * b);
          };
          const float fore = ellipse(0.48f, 0.3f, 0.5f, 0.28f);
          const float hind = ellipse(0.34f, 0.7f, 0.34f, 0.26f);
          const float d = std::min(fore, hind);  // below 1 inside the wing
          uint32_t colour = 0;
          if (d < 1.0f) {
            const float su = (u - 0.8f) / 0.07f, sv = (v - 0.2f) / 0.06f, sv2 = (v - 0.34f) / 0.05f;
            const bool spot = su * su + sv * sv < 1.0f || su * su + sv2 * sv2 < 1.0f;
            const float ray = std::atan2(v - 0.5f, u + 0.05f) * 7.0f;
            const bool vein = std::fabs(ray - std::round(ray)) < 0.04f + 0.03f * u;
            const bool rim = d > 0.84f;
            colour = spot ? 0xFFF8F0E0u : (rim || vein) ? 0xFF201008u : 0xFFE8780Cu;
          }
          row[x] = colour;
        }
      }
      texture->UnlockRect(0);
    }
  }
  *holder = texture;
  slot = holder;
  return texture;
}

void BindMeshList(MeshList& list, const QX_FileLink3& imageLink, const QX_FileLink3& meshLink) {
  list.MeshTexture = GetTextureSet(imageLink.key).Current();
  list.SetMesh(GetMesh(meshLink.key));
}

}  // namespace gk
