#pragma once
// Device objects: textures, their level surfaces, vertex buffers and 16-bit index buffers.
//
// Counted references: every device object is held through std::shared_ptr (TexturePtr, SurfacePtr, ...).
// Copying the pointer is AddRef, dropping it is Release; the object and its GL name go away with the last
// reference, on the device that made it (that device's context is made current for the deletion and the
// previous one restored). Objects may outlive their device: they then only free their memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Types.h"

namespace gk::gfx {

class DeviceCore;  // the GL side of a device, private to the gfx layer
struct EffectPassProgram;
class Effect;
class Texture;
class Surface;

using TexturePtr = std::shared_ptr<Texture>;
using SurfacePtr = std::shared_ptr<Surface>;

// Rows of level 0, in the texture's own format, top first, tightly packed.
struct TexelRows {
  uint32_t firstRow = 0, rowCount = 0;
  std::vector<uint8_t> bytes;
};

// Level 0 of a texture that another thread may still be making (a picture being decoded), handed over a
// band of rows at a time so that a large picture is never held whole beside its texture.
class PendingTexels {
 public:
  enum class Next {
    Rows,    // *rows holds the next band
    NotYet,  // nothing ready (only without waiting)
    End,     // every row was handed over
    Failed,  // the picture could not be made (the reason was told); the texture is to hold zeros
  };
  virtual ~PendingTexels() = default;
  // wait: waits for the next band, or makes it on the calling thread when nobody has started on the
  // picture.
  virtual Next Take(bool wait, TexelRows* rows) = 0;
  // The texture went away: nobody will take the rows any more.
  virtual void Abandon() = 0;
};

// A 2D texture. Managed textures have a system copy that LockRect/UnlockRect edit and upload; default-pool
// render targets live only on the device and must be released before a Reset. A texture filled once (a
// picture) lets its system copy go after the upload, so that its pixels are not held twice; a lock
// brings the copy back from the device, and a texture locked again and again keeps it.
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  uint32_t GetLevelCount() const { return levelCount; }
  HResult GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  // The surface of a level (level 0 of a render-target texture is what SetRenderTarget takes). Each call
  // gives a new surface object that holds a reference to this texture.
  HResult GetSurfaceLevel(uint32_t level, SurfacePtr* surface);
  // Level 0 of a managed texture only: pixels as the format stores them (A8R8G8B8: one little-endian
  // 0xAARRGGBB word per texel; V8U8: bytes u, v, signed). rect null: the whole level.
  [[nodiscard]] HResult LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  HResult UnlockRect(uint32_t level);

  // Uploads the bands of level 0 that are ready (wait: every band, waiting for them); true when the texture
  // has no pixels pending any more. Drawing with, locking or reading a texture does this first.
  bool FinishPending(bool wait);

  uint32_t Width() const { return width; }
  uint32_t Height() const { return height; }
  Format GetFormat() const { return format; }
  Pool GetPool() const { return pool; }
  uint32_t GetUsage() const { return usage; }

 private:
  friend class Device;
  friend class Surface;
  friend class DeviceCore;
  friend class Effect;
  friend void ApplyEffectPass(DeviceCore& core, Effect& effect, const EffectPassProgram& pass);
  Texture() = default;

  std::shared_ptr<DeviceCore> core;
  uint32_t glName = 0;
  uint32_t width = 0, height = 0, levelCount = 1, usage = 0;
  Format format = D3DFMT_A8R8G8B8;
  Pool pool = D3DPOOL_MANAGED;
  std::vector<uint8_t> shadow;  // managed system copy of level 0 (empty while only the device holds it)
  bool locked = false;
  bool contentsZero = true;  // never filled: a lock starts from zeros without asking the device
  uint32_t lockCount = 0;
  std::shared_ptr<PendingTexels> pending;  // level 0 still to come (see Device::CreatePendingTexture)
  bool pendingStorage = false;             // the storage for the pending rows is made
};

// A surface: a texture level, the back buffer or the depth-stencil buffer. A texture-level surface holds a
// reference to its texture.
class Surface {
 public:
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HResult GetDesc(SurfaceDesc* desc) const;

 private:
  friend class Device;
  friend class Texture;
  friend class DeviceCore;
  Surface() = default;

  enum class Kind { TextureLevel, BackBuffer, DepthStencil };
  Kind kind = Kind::TextureLevel;
  std::shared_ptr<DeviceCore> core;
  TexturePtr texture;   // TextureLevel
  uint32_t glName = 0;  // BackBuffer: colour texture; DepthStencil: renderbuffer
  SurfaceDesc desc;
};

class VertexBuffer {
 public:
  ~VertexBuffer();
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // offset and size in bytes; size 0 locks from offset to the end.
  [[nodiscard]] HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  HResult Unlock();
  uint32_t Length() const { return static_cast<uint32_t>(data.size()); }
  uint32_t Fvf() const { return fvf; }

 private:
  friend class Device;
  friend class DeviceCore;
  VertexBuffer() = default;

  std::shared_ptr<DeviceCore> core;
  uint32_t glName = 0;
  uint32_t fvf = 0;
  Pool pool = D3DPOOL_MANAGED;
  std::vector<uint8_t> data;
  bool locked = false;
  bool dirty = true;
};

class IndexBuffer {
 public:
  ~IndexBuffer();
  IndexBuffer(const IndexBuffer&) = delete;
  IndexBuffer& operator=(const IndexBuffer&) = delete;

  [[nodiscard]] HResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  HResult Unlock();
  uint32_t Length() const { return static_cast<uint32_t>(data.size()); }

 private:
  friend class Device;
  friend class DeviceCore;
  IndexBuffer() = default;

  std::shared_ptr<DeviceCore> core;
  uint32_t glName = 0;
  Pool pool = D3DPOOL_MANAGED;
  std::vector<uint8_t> data;
  bool locked = false;
  bool dirty = true;
};

using VertexBufferPtr = std::shared_ptr<VertexBuffer>;
using IndexBufferPtr = std::shared_ptr<IndexBuffer>;

}  // namespace gk::gfx
