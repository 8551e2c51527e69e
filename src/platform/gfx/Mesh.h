#pragma once
// A mesh on the device: a managed vertex buffer of 32-byte vertices (D3DFVF_XYZ | D3DFVF_NORMAL |
// D3DFVF_TEX1), a managed 16-bit index buffer (triangle list), one subset per material and the bounding
// sphere of the positions. Made from .x data (MeshBuilder) or from geometry the caller built.
//
// The mesh keeps a pointer to the device that made it for DrawSubset; the device must outlive it.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/gfx/Device.h"
#include "platform/gfx/MeshBuilder.h"

namespace gk::gfx {

class Mesh;
using MeshPtr = std::shared_ptr<Mesh>;

class Mesh {
 public:
  static constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

  // Reads .x data (text, binary, compressed) and builds the buffers. Null with the reason in *error for
  // data that is no loadable mesh, or when the device refuses the buffers.
  [[nodiscard]] static MeshPtr LoadFromXInMemory(Device& device, const void* data, size_t size,
                                                 std::string* error = nullptr);
  // Buffers from geometry built on the CPU (vertex count at most 65535, indices in range).
  [[nodiscard]] static MeshPtr Create(Device& device, const MeshGeometry& geometry,
                                      const BoundingSphere& sphere, std::string* error = nullptr);

  // Draws the faces of one attribute (material) with the device's current states and transforms:
  // sets the vertex format, stream 0 and the indices. D3D_OK without drawing for an attribute the mesh
  // does not have.
  HResult DrawSubset(uint32_t attributeId);

  const VertexBufferPtr& GetVertexBuffer() const { return vertexBuffer; }
  const IndexBufferPtr& GetIndexBuffer() const { return indexBuffer; }
  uint32_t GetNumVertices() const { return vertexCount; }
  uint32_t GetNumFaces() const { return faceCount; }
  uint32_t GetFVF() const { return kFvf; }
  uint32_t GetNumBytesPerVertex() const { return sizeof(MeshVertex); }
  const BoundingSphere& GetBoundingSphere() const { return sphere; }
  const std::vector<MeshAttributeRange>& GetAttributeTable() const { return attributes; }
  // The file's frames, meshes per frame and animation sets (empty for meshes made by Create).
  const MeshScene& GetScene() const { return scene; }

 private:
  Mesh() = default;

  Device* device = nullptr;
  VertexBufferPtr vertexBuffer;
  IndexBufferPtr indexBuffer;
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  BoundingSphere sphere;
  std::vector<MeshAttributeRange> attributes;
  MeshScene scene;
};

}  // namespace gk::gfx
