#pragma once
// Filling a vertex or index buffer from memory in one step: lock the whole buffer, copy to its start,
// unlock.
#include <cstddef>

#include "platform/gfx/Resources.h"

namespace gk::gfx {

// Copies `bytes` from `source` to the start of the buffer. False, and the buffer as it was, when there is
// no buffer, the bytes do not fit, or the lock fails (or gives no memory); the caller then skips what the
// buffer was for.
bool FillBuffer(VertexBuffer* buffer, const void* source, size_t bytes);
bool FillBuffer(IndexBuffer* buffer, const void* source, size_t bytes);

inline bool FillBuffer(const VertexBufferPtr& buffer, const void* source, size_t bytes) {
  return FillBuffer(buffer.get(), source, bytes);
}
inline bool FillBuffer(const IndexBufferPtr& buffer, const void* source, size_t bytes) {
  return FillBuffer(buffer.get(), source, bytes);
}

}  // namespace gk::gfx
