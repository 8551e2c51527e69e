/*
 * Implements the textures, surfaces and buffers declared in Resources.h. A managed texture's level
 * 0 is edited through the `shadow` copy. LockRect first uploads any pending rows, then rebuilds
 * the copy from zeros or reads it back from the device; UnlockRect uploads the whole level. A
 * pending texture gets its level 0 band by band through FinishPending, which makes the GL storage
 * when the first band arrives. Buffers keep their bytes in memory, and Unlock only sets `dirty`.
 */
#include "platform/gfx/Resources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl/DeviceCore.h"

namespace gk::gfx {

// ---- Texture --------------------------------------------------------------------------------------------

Texture::~Texture() {
  // Abandon comes first so that the decoder stops making rows that nobody will take. The GL name
  // is deleted only while the device core is still held.
  if (pending) pending->Abandon();
  if (core) core->DeleteTexture(glName);
}

HResult Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level >= levelCount || !desc) return D3DERR_INVALIDCALL;
  desc->format = format;
  desc->type = D3DRTYPE_SURFACE;
  desc->usage = usage;
  desc->pool = pool;
  // Each level halves its size but never drops below 1: a 300 x 5 texture at level 3 is 37 x 1.
  desc->width = std::max<uint32_t>(width >> level, 1);
  desc->height = std::max<uint32_t>(height >> level, 1);
  return D3D_OK;
}

HResult Texture::GetSurfaceLevel(uint32_t level, SurfacePtr* surface) {
  // Only level 0 has a surface. shared_from_this requires that the texture is already owned by a
  // shared_ptr.
  if (level != 0 || !surface) return D3DERR_INVALIDCALL;
  auto result = std::shared_ptr<Surface>(new Surface());
  result->kind = Surface::Kind::TextureLevel;
  result->core = core;
  result->texture = shared_from_this();
  GetLevelDesc(0, &result->desc);
  *surface = std::move(result);
  return D3D_OK;
}

bool Texture::FinishPending(bool wait) {
  while (pending) {
    TexelRows rows;
    const PendingTexels::Next next = pending->Take(wait, &rows);
    if (next == PendingTexels::Next::NotYet) return false;
    // A V8U8 texel is 2 bytes and any other format 4: a 256-wide A8R8G8B8 row is 1024 bytes.
    const size_t rowBytes = size_t(width) * (format == D3DFMT_V8U8 ? 2 : 4);
    // The bound is written as rowCount <= height - firstRow so it cannot overflow. The byte count
    // must match exactly.
    const bool rowsFit = next == PendingTexels::Next::Rows && rows.rowCount > 0 && rows.firstRow < height &&
                         rows.rowCount <= height - rows.firstRow &&
                         rows.bytes.size() == rowBytes * rows.rowCount;
    // A malformed band is dropped and the loop takes the next one.
    if (next == PendingTexels::Next::Rows && !rowsFit) continue;  // nothing to upload
    // End or Failed clears `pending`, so the loop ends after this pass.
    if (next != PendingTexels::Next::Rows) pending.reset();
    // With no device core, the bands are drained but never uploaded.
    if (!core) continue;
    ScopedContext scope(core->Context());
    core->BindTexture(0, glName);
    // A pending texture has a name but no storage: it is made with the first band.
    if (!pendingStorage) {
      glTexImage2D(GL_TEXTURE_2D, 0, core->ColorInternalFormat(), GLsizei(width), GLsizei(height), 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, nullptr);
      // There is a single level, so capping the max level keeps the texture complete for sampling.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      pendingStorage = true;
    }
    if (next == PendingTexels::Next::Rows) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(rows.firstRow), GLsizei(width), GLsizei(rows.rowCount),
                      GL_BGRA, GL_UNSIGNED_BYTE, rows.bytes.data());
    } else if (next == PendingTexels::Next::Failed) {
      // Texels that could not be made leave the texture as a never-filled one: zeros, whatever rows came
      // before the failure.
      const uint32_t band = std::max<uint32_t>(1, uint32_t((1u << 20) / rowBytes));
      const std::vector<uint8_t> zeros(rowBytes * std::min(band, height), 0);
      for (uint32_t y = 0; y < height; y += band)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(y), GLsizei(width), GLsizei(std::min(band, height - y)),
                        GL_BGRA, GL_UNSIGNED_BYTE, zeros.data());
    }
  }
  // From here on, a lock reads the level back from the device instead of starting from zeros.
  contentsZero = false;
  return true;
}

HResult Texture::LockRect(uint32_t level, LockedRect* lockedRect, const Rect* rect, uint32_t) {
  // Only one lock may be open at a time, and only managed textures can be locked.
  if (level != 0 || !lockedRect || locked || pool != D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  // Pending rows are uploaded first so that the readback includes them.
  FinishPending(true);
  const uint32_t texelBytes = format == D3DFMT_V8U8 ? 2 : 4;
  uint32_t left = 0, top = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(width) || rect->bottom > int32_t(height) ||
        rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    left = uint32_t(rect->left);
    top = uint32_t(rect->top);
  }
  // The copy is rebuilt only when it was dropped. A never-filled texture stays zeros; V8U8 is read
  // back as signed RG bytes.
  if (shadow.empty()) {
    shadow.assign(size_t(width) * height * texelBytes, 0);
    if (!contentsZero) {
      ScopedContext scope(core->Context());
      core->BindTexture(0, glName);
      if (format == D3DFMT_V8U8)
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_BYTE, shadow.data());
      else
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, shadow.data());
    }
  }
  lockedRect->pitch = int32_t(width * texelBytes);
  // The pointer addresses the rect's corner inside the full-width copy. Width 64, left 8, top 2 at
  // 4 bytes gives offset 544.
  lockedRect->bits = shadow.data() + (size_t(top) * width + left) * texelBytes;
  locked = true;
  ++lockCount;
  return D3D_OK;
}

HResult Texture::UnlockRect(uint32_t level) {
  if (level != 0 || !locked) return D3DERR_INVALIDCALL;
  locked = false;
  ScopedContext scope(core->Context());
  core->BindTexture(0, glName);
  if (format == D3DFMT_V8U8) {
    // The whole level is uploaded, whatever rect was locked.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RG, GL_BYTE, shadow.data());
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE,
                    shadow.data());
  }
  // The mip levels are rebuilt from level 0.
  if (levelCount > 1) glGenerateMipmap(GL_TEXTURE_2D);
  contentsZero = false;
  // Filled once: the device's copy is the only one kept.
  if (lockCount < 2) {
    shadow.clear();
    shadow.shrink_to_fit();
  }
  return D3D_OK;
}

// ---- Surface --------------------------------------------------------------------------------------------

Surface::~Surface() = default;

HResult Surface::GetDesc(SurfaceDesc* out) const {
  if (!out) return D3DERR_INVALIDCALL;
  switch (kind) {
    case Kind::TextureLevel:
      *out = desc;
      break;
    case Kind::BackBuffer:
      *out = {};
      out->format = core->Params().backBufferFormat;
      out->usage = D3DUSAGE_RENDERTARGET;
      out->width = core->BackWidth();
      out->height = core->BackHeight();
      break;
    case Kind::DepthStencil:
      *out = {};
      out->format = D3DFMT_D24S8;
      out->usage = D3DUSAGE_DEPTHSTENCIL;
      // A depth-stencil surface with no core reports 0 x 0.
      out->width = core ? core->BackWidth() : 0;
      out->height = core ? core->BackHeight() : 0;
      break;
  }
  return D3D_OK;
}

// ---- Buffers --------------------------------------------------------------------------------------------

namespace {

// A size of 0 means up to the end: 100 bytes at offset 40 locks 60. The 64-bit sum keeps offset +
// size from wrapping.
HResult LockRange(std::vector<uint8_t>& data, bool& locked, uint32_t offset, uint32_t size, void** out) {
  if (!out || locked || offset > data.size()) return D3DERR_INVALIDCALL;
  if (size == 0) size = uint32_t(data.size() - offset);
  if (uint64_t(offset) + size > data.size()) return D3DERR_INVALIDCALL;
  *out = data.data() + offset;
  locked = true;
  return D3D_OK;
}

}  // namespace

VertexBuffer::~VertexBuffer() {
  if (core) core->DeleteBuffer(glName);
}

HResult VertexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t) {
  return LockRange(data, locked, offset, size, out);
}

HResult VertexBuffer::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  // `dirty` is set on every unlock, whether or not any bytes changed.
  dirty = true;
  return D3D_OK;
}

IndexBuffer::~IndexBuffer() {
  if (core) core->DeleteBuffer(glName);
}

HResult IndexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t) {
  return LockRange(data, locked, offset, size, out);
}

HResult IndexBuffer::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  dirty = true;
  return D3D_OK;
}

}  // namespace gk::gfx
