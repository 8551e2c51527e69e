/*
 * Copies bytes into a vertex or index buffer by locking it whole, copying and unlocking, through
 * one template shared by both buffer types.
 */
#include "platform/gfx/BufferFill.h"

#include <cstring>

#include "platform/gfx/Types.h"

namespace gk::gfx {
namespace {

template <class Buffer>
bool Fill(Buffer* buffer, const void* source, size_t bytes) {
  // A byte count equal to Length fills the buffer exactly; one byte more is refused before any
  // lock.
  if (!buffer || bytes > buffer->Length()) return false;
  void* target = nullptr;
  if (Failed(buffer->Lock(0, 0, &target, 0)) || !target) return false;
  std::memcpy(target, source, bytes);
  buffer->Unlock();
  return true;
}

}  // namespace

bool FillBuffer(VertexBuffer* buffer, const void* source, size_t bytes) {
  return Fill(buffer, source, bytes);
}

bool FillBuffer(IndexBuffer* buffer, const void* source, size_t bytes) {
  return Fill(buffer, source, bytes);
}

}  // namespace gk::gfx
