#pragma once
// The vertex of every particle system (position, diffuse colour, one set of texture coordinates), the
// sprite quad made of four of them, and the sprite array mesh that holds n quads in one vertex buffer
// and one 16-bit index buffer, drawn as one triangle list.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"
#include "platform/math/Matrix.h"
#include "scene/PictureScissor.h"

namespace gk {

namespace gfx {
class Device;
}

namespace DX_V {
// 24 bytes: x, y, z, A8R8G8B8 colour, u, v.
struct PCT {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(PCT) == 24);
inline constexpr uint32_t kFvf = gfx::D3DFVF_XYZ | gfx::D3DFVF_DIFFUSE | gfx::D3DFVF_TEX1;  // 322
}  // namespace DX_V

// Four vertices V0..V3 drawn as (V0, V1, V2) and (V2, V1, V3). V1/V3 are the top edge in picture space
// (smaller y), V0/V2 the bottom edge.
using SpriteQuad = std::array<DX_V::PCT, 4>;

// A quad centred on c, w wide and h high, white, texture coordinates 0..1.
void BuildQuad(SpriteQuad& quad, const Vector3& c, float w, float h);
// A square of side s centred on c along the axes r (right) and u (up).
void BuildSquare(SpriteQuad& quad, const Vector3& c, const Vector3& r, const Vector3& u, float s);
// A band from p to p + d (len is the length of d), w0 wide at p and w1 wide at p + d. Texture
// coordinates are left as they were.
void BuildSegmentQuad(SpriteQuad& quad, const Vector3& p, const Vector3& d, float len, float w0, float w1);
// V0 = (uA, vB), V1 = (uA, vA), V2 = (uB, vB), V3 = (uB, vA).
void SetQuadUV(SpriteQuad& quad, float uA, float uB, float vA, float vB);
// horizontal swaps u between V0/V2 and V1/V3; vertical swaps v between V0/V3 and V1/V2.
void MirrorQuadUV(SpriteQuad& quad, bool horizontal, bool vertical);
// Copies the quad to quad slot `index` of dst.
void WriteQuad(uint32_t index, DX_V::PCT* dst, const SpriteQuad& quad);
// Four floats to an A8R8G8B8 word: each channel 255 at >= 1, 0 at <= 0, else trunc(c * 255 + 0.5).
uint32_t PackColor(float r, float g, float b, float a);
// A document colour 0x00BBGGRR with an alpha byte as an A8R8G8B8 vertex colour.
inline uint32_t VertexColor(uint32_t documentColor, uint32_t alpha) {
  return (alpha << 24) | ((documentColor & 0xFFu) << 16) | (documentColor & 0xFF00u) |
         ((documentColor >> 16) & 0xFFu);
}

// n sprites: 4n vertices and 6n indices in system memory, mirrored into device buffers when drawn.
// Sprite k uses vertices 4k..4k+3 and the indices 4k, 4k+1, 4k+2, 4k+2, 4k+1, 4k+3.
class QX_SpriteArrayT {
 public:
  // 16-bit indices reach vertex 65535: one array holds at most this many sprites.
  static constexpr uint32_t kMaxSprites = 16384;

  // Makes room for n sprites (at most kMaxSprites) and writes the index pattern; the vertices are left
  // for the owner to fill.
  void ResizeSprites(uint32_t n);
  // Drops every buffer (a count of sprites of 0).
  void ReleaseBuffers();

  uint32_t SpriteCapacity() const { return vertexCount / 4; }
  uint32_t VertexCount() const { return vertexCount; }
  uint32_t TriangleCount() const { return triangleCount; }
  gfx::PrimitiveType PrimitiveType() const { return primitiveType; }

  // The vertices for writing (null when there are none); Unlock marks them for upload.
  DX_V::PCT* LockVertices();
  void UnlockVertices() { vertexDirty = true; }
  const DX_V::PCT* Vertices() const { return vertices.empty() ? nullptr : vertices.data(); }
  const uint16_t* Indices() const { return indices.empty() ? nullptr : indices.data(); }

  // Makes sure the device buffers on `device` hold the current vertices and indices; false when they
  // cannot be had (no sprites, or the device refused).
  bool Upload(gfx::Device& device);
  const gfx::VertexBufferPtr& DeviceVertices() const { return vertexBuffer; }
  const gfx::IndexBufferPtr& DeviceIndices() const { return indexBuffer; }

  // The mesh's own transform; identity unless a kind sets it. The camera applies after it.
  Matrix world;

 private:
  std::vector<DX_V::PCT> vertices;
  std::vector<uint16_t> indices;
  uint32_t vertexCount = 0;
  uint32_t triangleCount = 0;
  gfx::PrimitiveType primitiveType = gfx::D3DPT_TRIANGLELIST;
  gfx::VertexBufferPtr vertexBuffer;
  gfx::IndexBufferPtr indexBuffer;
  gfx::Device* bufferDevice = nullptr;
  bool vertexDirty = true;
  bool indexDirty = true;
};

// A run of sprites drawn by one call: sprites first .. first + count - 1.
struct SpriteRun {
  uint32_t first = 0, count = 0;
};
// The runs of consecutive sprites, among the first `sprites` of the array, that have a corner with some
// opacity (a sprite whose four corners have alpha 0 adds nothing under alpha blending, additive or
// not), in order. More than `maxRuns` runs become one run from the first such sprite to the last.
std::vector<SpriteRun> VisibleSpriteRuns(const QX_SpriteArrayT& batch, uint32_t sprites, size_t maxRuns = 8);

// The picture-space box (after the array's own transform) of the sprites that the first `triangles`
// triangles draw, leaving out sprites whose four corners are fully transparent.
PictureBox SpriteBounds(const QX_SpriteArrayT& batch, uint32_t triangles);

}  // namespace gk
