/*
 * Builds the four-vertex quads that sprites are drawn from, sets their texture coordinates, packs
 * colours and keeps a sprite array's vertex and index data in step with its device buffers. Each
 * sprite holds four consecutive vertices in a fixed corner order: V0 left at v 1, V1 left at v 0,
 * V2 right at v 1, V3 right at v 0, so V0 → V2 runs along u and V0 → V1 along v. ResizeSprites
 * lays out the indices and marks both arrays dirty, and Upload then creates the buffers and copies
 * whatever is dirty. VisibleSpriteRuns and SpriteBounds skip any sprite whose four corners all
 * have alpha 0.
 */
#include "particles/SpriteGeometry.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"

namespace gk {

namespace {
constexpr uint32_t kWhite = 0xFFFFFFFFu;

DX_V::PCT At(const Vector3& p, float u, float v) {
  return {p.x, p.y, p.z, kWhite, u, v};
}

// Maps 0..1 to 0..255, rounding to nearest. For example, 0.5 gives 0.5 × 255 + 0.5 = 128.0, which
// is 128.
uint32_t Channel(float c) {
  if (c >= 1.0f) return 255;
  if (!(c > 0.0f)) return 0;  // also a NaN
  return static_cast<uint32_t>(c * 255.0f + 0.5f);
}
}  // namespace

// Corners lie at c ± half of w in x and ± half of h in y, all at c.z.
void BuildQuad(SpriteQuad& quad, const Vector3& c, float w, float h) {
  const float hw = w / 2, hh = h / 2;
  quad[0] = At({c.x - hw, c.y + hh, c.z}, 0, 1);
  quad[1] = At({c.x - hw, c.y - hh, c.z}, 0, 0);
  quad[2] = At({c.x + hw, c.y + hh, c.z}, 1, 1);
  quad[3] = At({c.x + hw, c.y - hh, c.z}, 1, 0);
  SetQuadUV(quad, 0, 1, 0, 1);
}

// r and u span the square. With unit r and u, the sides are s long.
void BuildSquare(SpriteQuad& quad, const Vector3& c, const Vector3& r, const Vector3& u, float s) {
  const float h = s / 2;
  auto point = [&](float ru, float uu) {
    return Vector3{c.x + r.x * ru + u.x * uu, c.y + r.y * ru + u.y * uu, c.z + r.z * ru + u.z * uu};
  };
  quad[0] = At(point(-h, h), 0, 1);
  quad[1] = At(point(-h, -h), 0, 0);
  quad[2] = At(point(h, h), 1, 1);
  quad[3] = At(point(h, -h), 1, 0);
  SetQuadUV(quad, 0, 1, 0, 1);
}

void BuildSegmentQuad(SpriteQuad& quad, const Vector3& p, const Vector3& d, float len, float w0, float w1) {
  // A zero-length band has no direction: it collapses onto p instead of dividing by zero.
  const Vector3 n = len != 0 ? Vector3{-d.y / (2 * len), d.x / (2 * len), 0} : Vector3{};
  const Vector3 e{p.x + d.x, p.y + d.y, p.z + d.z};
  // Only the position and colour are set; the corners keep their u and v.
  auto place = [](DX_V::PCT& v, const Vector3& a, const Vector3& n, float w) {
    v.x = a.x + n.x * w;
    v.y = a.y + n.y * w;
    v.z = a.z + n.z * w;
    v.color = kWhite;
  };
  place(quad[0], p, n, w0);
  place(quad[1], p, n, -w0);
  place(quad[2], e, n, w1);
  place(quad[3], e, n, -w1);
}

// u goes from uA on the left corners to uB on the right corners; vA lands on V1 and V3, vB on V0
// and V2.
void SetQuadUV(SpriteQuad& quad, float uA, float uB, float vA, float vB) {
  quad[0].u = uA, quad[0].v = vB;
  quad[1].u = uA, quad[1].v = vA;
  quad[2].u = uB, quad[2].v = vB;
  quad[3].u = uB, quad[3].v = vA;
}

void MirrorQuadUV(SpriteQuad& quad, bool horizontal, bool vertical) {
  if (horizontal) {
    std::swap(quad[0].u, quad[2].u);
    std::swap(quad[1].u, quad[3].u);
  }
  // With the SetQuadUV layout, swapping V0 with V3 and V1 with V2 exchanges vA and vB on each
  // side.
  if (vertical) {
    std::swap(quad[0].v, quad[3].v);
    std::swap(quad[1].v, quad[2].v);
  }
}

// dst must hold at least (index + 1) × 4 vertices.
void WriteQuad(uint32_t index, DX_V::PCT* dst, const SpriteQuad& quad) {
  std::memcpy(dst + size_t{index} * 4, quad.data(), sizeof(SpriteQuad));
}

// Alpha sits in the top byte, the byte that the visibility tests read with >> 24.
uint32_t PackColor(float r, float g, float b, float a) {
  return (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
}

// Each sprite's indices form the triangles (v, v+1, v+2) and (v+2, v+1, v+3). The buffers are
// dropped so that Upload makes them again at the new size.
void QX_SpriteArrayT::ResizeSprites(uint32_t n) {
  n = std::min(n, kMaxSprites);
  vertices.assign(size_t{n} * 4, DX_V::PCT{});
  indices.resize(size_t{n} * 6);
  for (uint32_t k = 0; k < n; ++k) {
    const auto v = static_cast<uint16_t>(k * 4);
    uint16_t* i = &indices[size_t{k} * 6];
    i[0] = v, i[1] = v + 1, i[2] = v + 2, i[3] = v + 2, i[4] = v + 1, i[5] = v + 3;
  }
  vertexCount = n * 4;
  triangleCount = n * 2;
  primitiveType = gfx::D3DPT_TRIANGLELIST;
  vertexDirty = indexDirty = true;
  vertexBuffer.reset();
  indexBuffer.reset();
}

void QX_SpriteArrayT::ReleaseBuffers() {
  vertices.clear();
  indices.clear();
  vertexCount = triangleCount = 0;
  vertexBuffer.reset();
  indexBuffer.reset();
}

DX_V::PCT* QX_SpriteArrayT::LockVertices() {
  return vertices.empty() ? nullptr : vertices.data();
}

// A failed create or fill leaves the dirty flags set, so the next call tries again.
bool QX_SpriteArrayT::Upload(gfx::Device& device) {
  if (vertexCount == 0) return false;
  // Buffers made on another device are not reused.
  if (bufferDevice != &device) {
    vertexBuffer.reset();
    indexBuffer.reset();
    bufferDevice = &device;
  }
  const auto vertexBytes = static_cast<uint32_t>(vertices.size() * sizeof(DX_V::PCT));
  const auto indexBytes = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
  if (!vertexBuffer) {
    if (gfx::Failed(device.CreateVertexBuffer(vertexBytes, gfx::D3DUSAGE_WRITEONLY, DX_V::kFvf,
                                              gfx::D3DPOOL_MANAGED, &vertexBuffer)))
      return vertexBuffer.reset(), false;
    vertexDirty = true;
  }
  if (!indexBuffer) {
    if (gfx::Failed(device.CreateIndexBuffer(indexBytes, gfx::D3DUSAGE_WRITEONLY, gfx::D3DFMT_INDEX16,
                                             gfx::D3DPOOL_MANAGED, &indexBuffer)))
      return indexBuffer.reset(), false;
    indexDirty = true;
  }
  if (vertexDirty) {
    if (!gfx::FillBuffer(vertexBuffer, vertices.data(), vertexBytes)) return false;
    vertexDirty = false;
  }
  if (indexDirty) {
    if (!gfx::FillBuffer(indexBuffer, indices.data(), indexBytes)) return false;
    indexDirty = false;
  }
  return true;
}

// Consecutive visible sprites merge into runs: with sprites 0, 1 and 3 visible, the runs are {0,
// 2} and {3, 1}.
std::vector<SpriteRun> VisibleSpriteRuns(const QX_SpriteArrayT& batch, uint32_t sprites, size_t maxRuns) {
  std::vector<SpriteRun> runs;
  const DX_V::PCT* v = batch.Vertices();
  if (!v) return runs;
  sprites = std::min(sprites, batch.SpriteCapacity());
  for (uint32_t k = 0; k < sprites; ++k) {
    const DX_V::PCT* q = v + size_t{k} * 4;
    if (((q[0].color | q[1].color | q[2].color | q[3].color) >> 24) == 0) continue;
    if (!runs.empty() && runs.back().first + runs.back().count == k) {
      ++runs.back().count;
    } else {
      runs.push_back({k, 1});
    }
  }
  // With too many runs (maxRuns 0 counts as 1), one run spans from the first to the last visible
  // sprite, hidden ones included: {0, 4} in that example.
  if (runs.size() > std::max<size_t>(maxRuns, 1)) {
    const uint32_t first = runs.front().first, end = runs.back().first + runs.back().count;
    runs.assign(1, SpriteRun{first, end - first});
  }
  return runs;
}

PictureBox SpriteBounds(const QX_SpriteArrayT& batch, uint32_t triangles) {
  PictureBox box;
  const DX_V::PCT* v = batch.Vertices();
  if (!v) return box;
  // Two triangles make one sprite.
  const uint32_t sprites = std::min(triangles / 2, batch.SpriteCapacity());
  const Matrix& m = batch.world;
  for (uint32_t k = 0; k < sprites; ++k) {
    const DX_V::PCT* q = v + size_t{k} * 4;
    if (((q[0].color | q[1].color | q[2].color | q[3].color) >> 24) == 0) continue;
    for (int c = 0; c < 4; ++c) {
      const float x = q[c].x, y = q[c].y, z = q[c].z;
      // Row-vector transform by the world matrix, with no division by w.
      box.Add(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
              x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
              x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
    }
  }
  return box;
}

}  // namespace gk
