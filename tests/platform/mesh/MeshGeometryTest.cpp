/*
 * Tests the CPU-side mesh building steps against hand-worked cases: a bounding sphere computed
 * from strided positions, vertex normals taken from face winding, faces sorted into per-attribute
 * ranges, and a frame tree of parts flattened into one vertex list with 16-bit indices. GridScene
 * makes a single part of vertexCount points, 256 to a row, with one triangle over each run of
 * three, attached to the root frame; the BuildMeshGeometry tests use it to probe the vertex limit
 * and frame placement.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/MeshBuilder.h"
#include "platform/gfx/MeshGeometry.h"

namespace gk {
namespace {

// Only the position is set; every other field keeps MeshVertex's default.
MeshVertex At(float x, float y, float z) {
  MeshVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

TEST(ComputeBoundingSphere, CentreIsTheAverageAndRadiusTheFarthestPoint) {
  struct Case {
    std::vector<std::array<float, 3>> points;
    std::array<float, 3> centre;
    float radius;
  };
  // Third case: the centre is (0 + 4 + 4 + 4) / 4 = 3 and the origin is the farthest point at 3,
  // whereas the middle of the extent would be 2. Fourth case: the centre is (2/4, 4/4, 6/4), and
  // (0,0,6) is farthest at sqrt(0.5² + 1² + 4.5²).
  const Case cases[] = {
      {{{1, 2, 3}}, {1, 2, 3}, 0},
      {{{-1, 0, 0}, {1, 0, 0}}, {0, 0, 0}, 1},
      // the average is not the middle of the extent: (0,0,0) and three points along +x
      {{{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 0, 0}}, {3, 0, 0}, 3},
      {{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 6}}, {0.5f, 1, 1.5f}, std::sqrt(0.25f + 1 + 4.5f * 4.5f)},
  };
  for (const Case& c : cases) {
    BoundingSphere sphere;
    // A stride of 12 bytes means three packed floats per point.
    ASSERT_TRUE(ComputeBoundingSphere(c.points.data(), uint32_t(c.points.size()), 12, sphere));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sphere.centre[k], c.centre[k], 1e-5);
    EXPECT_NEAR(sphere.radius, c.radius, 1e-5);
  }
}

TEST(ComputeBoundingSphere, ReadsPositionsWithTheGivenStride) {
  std::vector<MeshVertex> vertices = {At(0, 0, 0), At(0, 10, 0)};
  // If anything but x, y and z were read, these values would move the expected centre (0, 5, 0)
  // and radius 5.
  vertices[0].u = 1000;  // nothing but positions may be read
  vertices[1].nx = -1000;
  BoundingSphere sphere;
  // The reading starts at the first vertex's x and steps a whole MeshVertex each time.
  ASSERT_TRUE(ComputeBoundingSphere(&vertices[0].x, 2, sizeof(MeshVertex), sphere));
  EXPECT_FLOAT_EQ(sphere.centre[1], 5);
  EXPECT_FLOAT_EQ(sphere.radius, 5);
}

TEST(ComputeBoundingSphere, RefusesNoVertices) {
  BoundingSphere sphere;
  float point[3] = {1, 1, 1};
  // A zero count or a null pointer must both be refused.
  EXPECT_FALSE(ComputeBoundingSphere(point, 0, 12, sphere));
  EXPECT_FALSE(ComputeBoundingSphere(nullptr, 3, 12, sphere));
}

TEST(ComputeNormals, ClockwiseFacesPointTowardTheViewer) {
  // Seen from -z (left-handed, y up) the corners run clockwise, so the front faces -z.
  MeshGeometry geometry;
  // (v1 - v0) x (v2 - v0) = (0,1,0) x (1,0,0) = (0,0,-1), the normal each of the three vertices is
  // expected to get.
  geometry.vertices = {At(0, 0, 0), At(0, 1, 0), At(1, 0, 0)};
  geometry.indices = {0, 1, 2};
  ComputeNormals(geometry);
  for (const MeshVertex& v : geometry.vertices) {
    EXPECT_NEAR(v.nx, 0, 1e-6);
    EXPECT_NEAR(v.ny, 0, 1e-6);
    EXPECT_NEAR(v.nz, -1, 1e-6);
  }
}

TEST(ComputeNormals, SharedVerticesAverageTheUnitFaceNormals) {
  // Two faces of different size meet at a right angle along the edge (0,0,0)-(0,0,1): the shared
  // vertices get the bisector, whatever the face areas.
  MeshGeometry geometry;
  // Floor: (0,0,1) x (5,0,0) = (0,5,0); wall: (0,1,0) x (0,0,1) = (1,0,0). Summing these
  // unnormalised gives (1,5,0), while averaging unit normals gives equal x and y, which the checks
  // below require.
  geometry.vertices = {At(0, 0, 0), At(0, 0, 1), At(5, 0, 0), At(0, 1, 0)};
  geometry.indices = {0, 1, 2,   // floor, facing +y
                      0, 3, 1};  // wall, facing +x
  ComputeNormals(geometry);
  const MeshVertex& shared = geometry.vertices[0];
  EXPECT_NEAR(std::hypot(shared.nx, shared.ny, shared.nz), 1, 1e-6);
  EXPECT_NEAR(std::abs(shared.nx), std::abs(shared.ny), 1e-6);
  EXPECT_NEAR(shared.nz, 0, 1e-6);
  // an unshared vertex keeps its own face's normal
  EXPECT_NEAR(std::abs(geometry.vertices[2].ny), 1, 1e-6);
}

TEST(ComputeNormals, DegenerateAndUnusedVerticesGetNoDirection) {
  MeshGeometry geometry;
  geometry.vertices = {At(0, 0, 0), At(1, 1, 1), At(2, 2, 2), At(7, 7, 7)};
  // Collinear corners have a zero cross product and vertex 3 is used by no face, so every normal
  // must stay exactly (0,0,0).
  geometry.indices = {0, 1, 2};  // collinear
  ComputeNormals(geometry);
  for (const MeshVertex& v : geometry.vertices) {
    EXPECT_EQ(v.nx, 0);
    EXPECT_EQ(v.ny, 0);
    EXPECT_EQ(v.nz, 0);
  }
}

TEST(SortFacesByAttribute, GroupsFacesAndRecordsTheirVertexRanges) {
  MeshGeometry geometry;
  geometry.vertices.resize(9);
  // Faces (0,1,2) and (6,7,8) have attribute 2, and (3,4,5) and (2,1,0) have attribute 0. The
  // expected result keeps each group's original face order, and its vertex range runs from the
  // lowest to the highest index used: 0..5 gives count 6, 0..8 gives count 9.
  geometry.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 1, 0};
  geometry.faceAttributes = {2, 0, 2, 0};
  SortFacesByAttribute(geometry);
  EXPECT_EQ(geometry.faceAttributes, (std::vector<uint32_t>{0, 0, 2, 2}));
  EXPECT_EQ(geometry.indices, (std::vector<uint16_t>{3, 4, 5, 2, 1, 0, 0, 1, 2, 6, 7, 8}));
  ASSERT_EQ(geometry.attributes.size(), 2u);
  EXPECT_EQ(geometry.attributes[0].attributeId, 0u);
  EXPECT_EQ(geometry.attributes[0].faceStart, 0u);
  EXPECT_EQ(geometry.attributes[0].faceCount, 2u);
  EXPECT_EQ(geometry.attributes[0].vertexStart, 0u);
  EXPECT_EQ(geometry.attributes[0].vertexCount, 6u);
  EXPECT_EQ(geometry.attributes[1].attributeId, 2u);
  EXPECT_EQ(geometry.attributes[1].faceStart, 2u);
  EXPECT_EQ(geometry.attributes[1].vertexStart, 0u);
  EXPECT_EQ(geometry.attributes[1].vertexCount, 9u);
}

MeshScene GridScene(size_t vertexCount) {
  MeshScene scene;
  MeshPart part;
  part.name = "Grid";
  for (size_t v = 0; v < vertexCount; ++v)
    part.positions.insert(part.positions.end(), {float(v % 256), float(v / 256), 0});
  // One or two vertices left over get no triangle, so GridScene(2) has no faces at all.
  for (uint32_t v = 0; v + 2 < vertexCount; v += 3)
    part.triangles.insert(part.triangles.end(), {v, v + 1, v + 2});
  scene.parts.push_back(part);
  scene.root.meshes.push_back(0);
  return scene;
}

TEST(BuildMeshGeometry, SixteenBitIndicesLimitTheVertexCount) {
  MeshGeometry geometry;
  std::string error;
  // 65535 vertices need indices up to 65534, which still fit in 16 bits.
  EXPECT_TRUE(BuildMeshGeometry(GridScene(65535), geometry, error)) << error;
  EXPECT_EQ(geometry.VertexCount(), 65535u);
  EXPECT_EQ(geometry.indices.back(), 65534);

  // One vertex more must fail with the limit named in the error and must empty the vertices left
  // in the same geometry by the previous successful build.
  EXPECT_FALSE(BuildMeshGeometry(GridScene(65536), geometry, error));
  EXPECT_NE(error.find("65535"), std::string::npos) << error;
  EXPECT_TRUE(geometry.vertices.empty());
}

TEST(BuildMeshGeometry, EveryFrameUsingAMeshAddsACopyPlacedByItsTransform) {
  MeshScene scene = GridScene(3);
  scene.root.meshes.clear();
  scene.root.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};  // z + 10
  MeshFrame left, right;
  left.meshes = {0};
  // Left's vertex (1,0,0) scales to 2 and moves to 2 - 5 = -3, then the root adds 10 to z, as the
  // checks below expect.
  left.transform = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -5, 0, 0, 1};  // scale 2, then x - 5
  right.meshes = {0};
  scene.root.children = {left, right};
  MeshGeometry geometry;
  std::string error;
  ASSERT_TRUE(BuildMeshGeometry(scene, geometry, error)) << error;
  // The root draws no mesh itself, so there are two copies of three vertices each.
  ASSERT_EQ(geometry.VertexCount(), 6u);
  EXPECT_EQ(geometry.FaceCount(), 2u);
  EXPECT_FLOAT_EQ(geometry.vertices[1].x, 2 * 1 - 5);  // (1, 0, 0) in the left frame
  EXPECT_FLOAT_EQ(geometry.vertices[1].z, 10);
  EXPECT_FLOAT_EQ(geometry.vertices[4].x, 1);  // the same vertex in the right frame
  // The second copy's first index is 3, offset by the three vertices of the first copy.
  EXPECT_EQ(geometry.indices[3], 3);
}

TEST(BuildMeshGeometry, RefusesScenesWithoutTriangles) {
  MeshGeometry geometry;
  std::string error;
  // Both an empty scene and a two-vertex grid, which has no triangle, must be refused.
  EXPECT_FALSE(BuildMeshGeometry(MeshScene{}, geometry, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(BuildMeshGeometry(GridScene(2), geometry, error));
}

}  // namespace
}  // namespace gk
