/*
 * Builds a Mesh from parsed .X data or from raw geometry into managed vertex and 16-bit index
 * buffers. It draws one attribute subset per call through the device's Direct3D-style calls.
 */
#include "platform/gfx/Mesh.h"

#include "platform/gfx/BufferFill.h"

namespace gk::gfx {

// A parse failure gives null with the parser's reason. The parsed scene is kept on the mesh only
// when Create succeeds.
MeshPtr Mesh::LoadFromXInMemory(Device& device, const void* data, size_t size, std::string* error) {
  MeshBuild build;
  std::string reason;
  if (!LoadMeshFromXInMemory(data, size, build, reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  MeshPtr mesh = Create(device, build.geometry, build.sphere, error);
  if (mesh) mesh->scene = std::move(build.scene);
  return mesh;
}

// All checks run before any buffer is made: there must be at least one triangle, the index count
// must be a multiple of 3, the vertex count at most kMaxMeshVertices, and each index inside the
// vertex array. For example, 4 vertices with indices {0, 1, 4} fail as out of range.
MeshPtr Mesh::Create(Device& device, const MeshGeometry& geometry, const BoundingSphere& sphere,
                     std::string* error) {
  auto fail = [&](const std::string& reason) -> MeshPtr {
    if (error) *error = reason;
    return nullptr;
  };
  if (geometry.vertices.empty() || geometry.indices.size() < 3 || geometry.indices.size() % 3 != 0) {
    return fail("mesh has no triangles");
  }
  if (geometry.vertices.size() > kMaxMeshVertices)
    return fail("mesh has more vertices than 16-bit indices address");
  for (uint16_t index : geometry.indices) {
    if (index >= geometry.vertices.size()) return fail("mesh index out of range");
  }

  MeshPtr mesh(new Mesh());
  mesh->device = &device;
  mesh->vertexCount = geometry.VertexCount();
  mesh->faceCount = geometry.FaceCount();
  mesh->sphere = sphere;
  mesh->attributes = geometry.attributes;
  // Without attribute ranges, the whole mesh becomes one subset with attribute id 0 covering every
  // face and vertex.
  if (mesh->attributes.empty()) {
    mesh->attributes.push_back({0, 0, mesh->faceCount, 0, mesh->vertexCount});
  }

  const uint32_t vertexBytes = mesh->vertexCount * sizeof(MeshVertex);
  const uint32_t indexBytes = uint32_t(geometry.indices.size() * sizeof(uint16_t));
  if (Failed(device.CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                       &mesh->vertexBuffer)) ||
      Failed(device.CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                      &mesh->indexBuffer))) {
    return fail("the device could not make the mesh buffers");
  }
  if (!FillBuffer(mesh->vertexBuffer, geometry.vertices.data(), vertexBytes))
    return fail("cannot fill the vertex buffer");
  if (!FillBuffer(mesh->indexBuffer, geometry.indices.data(), indexBytes))
    return fail("cannot fill the index buffer");
  return mesh;
}

// Draws only the first range whose id matches and that has faces; an id with no such range returns
// D3D_OK and draws nothing. The start index is faceStart * 3, so faceStart 10 begins at index 30.
// The format, stream and index settings stay on the device afterwards.
HResult Mesh::DrawSubset(uint32_t attributeId) {
  if (!device) return D3DERR_INVALIDCALL;
  for (const MeshAttributeRange& range : attributes) {
    if (range.attributeId != attributeId || range.faceCount == 0) continue;
    HResult hr = device->SetFVF(kFvf);
    if (Succeeded(hr)) hr = device->SetStreamSource(0, vertexBuffer, 0, sizeof(MeshVertex));
    if (Succeeded(hr)) hr = device->SetIndices(indexBuffer);
    if (Succeeded(hr)) {
      hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.vertexStart, range.vertexCount,
                                        range.faceStart * 3, range.faceCount);
    }
    return hr;
  }
  return D3D_OK;
}

}  // namespace gk::gfx
