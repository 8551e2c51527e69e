/*
 * Caches compiled effects and GUID-image textures per device and per resource manager, holding
 * each entry only weakly so it lives while some user holds it. Keys combine the device, the
 * manager, the resource key or GUID, and a hash of the source bytes. The fallback textures have
 * one cache per function keyed by device, and PerDevice makes them on a miss. NoisePixels
 * generates a tileable value-noise image once per process for NoiseTexture.
 */
#include "effects/EffectResources.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "document/QX_DocResManager.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/TextureLoader.h"
#include "scene/SceneContext.h"

namespace gk {

namespace {

// Entries are held weakly: the objects that use them own them.
template <class Key, class Value>
class WeakCache {
 public:
  // Each lookup first drops every expired entry, so the map holds only live objects but every Find
  // costs a full scan.
  std::shared_ptr<Value> Find(const Key& key) {
    Sweep();
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.lock();
  }
  // Store overwrites any entry under the same key.
  void Store(const Key& key, const std::shared_ptr<Value>& value) { entries_[key] = value; }

 private:
  void Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();)
      it = it->second.expired() ? entries_.erase(it) : std::next(it);
  }
  std::map<Key, std::weak_ptr<Value>> entries_;
};

// The bytes an entry was made from take part in its key, so that a later show filing other bytes under
// the same key (or a manager made again at the same address) never gets an old entry.
uint64_t Fingerprint(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  // Each byte is XORed into the hash and then multiplied; the length is folded in at the end.
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h ^ bytes.size();
}

using Owner = std::pair<const gfx::Device*, const QX_DocResManager*>;

// Function-local statics create each cache on first use.
WeakCache<std::tuple<Owner, ResourceKey, uint64_t>, gfx::Effect>& Effects() {
  static WeakCache<std::tuple<Owner, ResourceKey, uint64_t>, gfx::Effect> cache;
  return cache;
}
WeakCache<std::tuple<Owner, Guid, uint64_t>, gfx::Texture>& GuidTextures() {
  static WeakCache<std::tuple<Owner, Guid, uint64_t>, gfx::Texture> cache;
  return cache;
}

gfx::TexturePtr MakeTexture(gfx::Device& device, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
  gfx::TexturePtr texture;
  if (gfx::Failed(device.CreateTexture(w, h, 1, 0, gfx::D3DFMT_A8R8G8B8, gfx::D3DPOOL_MANAGED, &texture)))
    return nullptr;
  gfx::LockedRect locked;
  if (gfx::Failed(texture->LockRect(0, &locked, nullptr, 0))) return nullptr;
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch, &argb[size_t{y} * w], w * 4);
  texture->UnlockRect(0);
  return texture;
}

// One small texture per device, made on first use and shared while someone holds it.
template <class Make>
gfx::TexturePtr PerDevice(std::map<const gfx::Device*, std::weak_ptr<gfx::Texture>>& cache, Make&& make) {
  gfx::Device* device = CurrentDevice();
  if (!device) return nullptr;
  // On a miss, operator[] inserts an empty weak pointer, which then stores whatever `make`
  // returns, including null.
  if (auto found = cache[device].lock()) return found;
  gfx::TexturePtr made = make(*device);
  cache[device] = made;
  return made;
}

// Smooth value noise on a periodic 256 × 256 lattice, two octaves, as bytes around 128.
std::vector<uint32_t> NoisePixels() {
  constexpr int kSize = 256;
  auto lattice = [](int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The hashed integer is reduced to 16 bits and scaled to [0, 1].
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  auto smooth = [&](float u, float v, int cells, int seed) {
    const float fx = u * cells, fy = v * cells;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    // Smoothstep weights (3t² − 2t³) make the blend's slope zero at the lattice points, so no
    // creases show.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto at = [&](int x, int y) {
      // Lattice coordinates wrap modulo the cell count, so the image tiles: at x = 255 with 8
      // cells, fx ≈ 7.98, and x0 + 1 = 8 wraps back to 0.
      return lattice(((x % cells) + cells) % cells, ((y % cells) + cells) % cells, seed);
    };
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
  };
  std::vector<uint32_t> pixels(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
      // The octave weights sum to 1, so each channel stays within [0, 1] before scaling to a byte.
      const float r = 0.65f * smooth(u, v, 8, 1) + 0.35f * smooth(u, v, 16, 2);
      const float g = 0.65f * smooth(u, v, 8, 3) + 0.35f * smooth(u, v, 16, 4);
      const auto R = static_cast<uint32_t>(std::lround(r * 255)),
                 G = static_cast<uint32_t>(std::lround(g * 255));
      // Alpha and blue are set to FF, and the two noise bytes go into red and green.
      pixels[y * kSize + x] = 0xFF0000FFu | (R << 16) | (G << 8);
    }
  return pixels;
}

}  // namespace

gfx::EffectPtr GetEffect(const ResourceKey& key) {
  gfx::Device* device = CurrentDevice();
  QX_DocResManager* manager = QX_DocResManager::Current();
  // A null manager is allowed here and simply becomes part of the key; the fingerprint slot is
  // always 0 for effects.
  if (!device) return nullptr;
  const auto cacheKey = std::make_tuple(Owner{device, manager}, key, uint64_t{0});
  if (auto found = Effects().Find(cacheKey)) return found;
  gfx::EffectPtr effect = CreateEffect(key);
  // A failed creation is not cached, so the next request tries again.
  if (effect) Effects().Store(cacheKey, effect);
  return effect;
}

gfx::TexturePtr GetGuidTexture(const Guid& guid) {
  gfx::Device* device = CurrentDevice();
  QX_DocResManager* manager = QX_DocResManager::Current();
  if (!device || !manager) return nullptr;
  const QX_DocResManager::GuidImage* image = manager->FindGuidImage(guid);
  if (!image || image->image.data.empty()) return nullptr;
  // The image bytes are hashed into the key, so changed bytes under the same GUID make a new
  // texture.
  const auto cacheKey = std::make_tuple(Owner{device, manager}, guid, Fingerprint(image->image.data));
  if (auto found = GuidTextures().Find(cacheKey)) return found;
  gfx::TexturePtr texture;
  if (gfx::Failed(gfx::CreateTextureFromFileInMemory(*device, image->image.data, 1, &texture)) || !texture)
    return nullptr;
  GuidTextures().Store(cacheKey, texture);
  return texture;
}

GuidSurfaces GetGuidSurfaces(const Guid& guid) {
  gfx::TexturePtr source = GetGuidTexture(guid);
  if (!source) return nullptr;
  // The render targets are made from the decoded texture; a GUID with no image returns null before
  // any target is made.
  return MakeRenderTargets(512, 512, std::move(source));
}

gfx::TexturePtr WhiteMaskTexture() {
  static std::map<const gfx::Device*, std::weak_ptr<gfx::Texture>> cache;
  // Each mask function has its own static cache, so white and black are separate textures on the
  // same device.
  return PerDevice(cache, [](gfx::Device& d) { return MakeTexture(d, 1, 1, {0xFFFFFFFFu}); });
}

gfx::TexturePtr BlackMaskTexture() {
  static std::map<const gfx::Device*, std::weak_ptr<gfx::Texture>> cache;
  return PerDevice(cache, [](gfx::Device& d) { return MakeTexture(d, 1, 1, {0xFF000000u}); });
}

gfx::TexturePtr NoiseTexture() {
  static std::map<const gfx::Device*, std::weak_ptr<gfx::Texture>> cache;
  return PerDevice(cache, [](gfx::Device& d) {
    // The pixels are computed once per process and shared by every device's texture.
    static const std::vector<uint32_t> pixels = NoisePixels();
    return MakeTexture(d, 256, 256, pixels);
  });
}

}  // namespace gk
