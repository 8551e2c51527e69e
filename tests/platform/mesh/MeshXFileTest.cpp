/*
 * Exercises LoadMeshFromXInMemory on one tent scene stored in four encodings, with Load as the
 * shared path that reads a fixture, feeds its bytes to the loader and hands back the MeshBuild.
 * The tests check that all encodings agree, and that frame names, row-vector transforms and
 * animation keys survive. They also check that the joined geometry places each part by its frames,
 * with unit normals and a bounding sphere fitted to the vertices. The failure tests call the
 * loader directly to see its false return and error text for corrupt, truncated and oversized
 * input, and for several imports at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/gfx/MeshBuilder.h"
#include "platform/gfx/MeshXFile.h"
#include "platform/mesh/MeshTestData.h"

namespace gk {
namespace {

using test::ReadFixture;

// Uses EXPECT rather than ASSERT, so a missing fixture or a failed load is reported with the file
// name while the test goes on with whatever build the loader left.
MeshBuild Load(const std::string& name) {
  const std::vector<uint8_t> bytes = ReadFixture(name);
  EXPECT_FALSE(bytes.empty()) << name;
  MeshBuild build;
  std::string error;
  EXPECT_TRUE(LoadMeshFromXInMemory(bytes.data(), bytes.size(), build, error)) << name << ": " << error;
  return build;
}

// The text file comes first, so the comparison loop also checks tent.x against itself; the other
// three hold the same scene in other encodings.
const char* const kEncodings[] = {"tent.x", "tent-bin.x", "tent-tzip.x", "tent-bzip.x"};

// Compares two frame trees recursively; the ASSERT on child counts returns from this call only, so
// the loop never indexes past the shorter list.
void ExpectSameFrames(const MeshFrame& a, const MeshFrame& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.transform, b.transform) << a.name;
  EXPECT_EQ(a.meshes, b.meshes) << a.name;
  ASSERT_EQ(a.children.size(), b.children.size()) << a.name;
  for (size_t i = 0; i < a.children.size(); ++i) ExpectSameFrames(a.children[i], b.children[i]);
}

TEST(MeshXFile, EveryEncodingGivesTheSameMesh) {
  const MeshBuild text = Load("tent.x");
  for (const char* name : kEncodings) {
    SCOPED_TRACE(name);
    const MeshBuild other = Load(name);
    ASSERT_EQ(other.geometry.VertexCount(), text.geometry.VertexCount());
    for (size_t v = 0; v < text.geometry.vertices.size(); ++v) {
      const MeshVertex& a = text.geometry.vertices[v];
      const MeshVertex& b = other.geometry.vertices[v];
      // Exact float equality: every encoding must decode to the very same values, not merely close
      // ones.
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
                  a.u == b.u && a.v == b.v)
          << "vertex " << v;
    }
    EXPECT_EQ(other.geometry.indices, text.geometry.indices);
    EXPECT_EQ(other.geometry.faceAttributes, text.geometry.faceAttributes);
    ExpectSameFrames(other.scene.root, text.scene.root);
    EXPECT_EQ(other.sphere.radius, text.sphere.radius);
  }
}

TEST(MeshXFile, FramesKeepTheirNamesAndRowVectorTransforms) {
  const MeshBuild build = Load("tent.x");
  const MeshFrame& root = build.scene.root;
  EXPECT_EQ(root.name, "Root");
  // Row-vector layout: the translation (3, -1, 5) sits in the last row rather than in the last
  // column.
  EXPECT_EQ(root.transform, (MeshMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -1, 5, 1}));
  ASSERT_EQ(root.children.size(), 2u);
  const MeshFrame* tent = root.Find("Tent");
  const MeshFrame* flag = root.Find("Flag");
  ASSERT_TRUE(tent && flag);
  // With the row vector multiplied on the left, this matrix sends (x, y, z) to (z, y, -x), the
  // quarter turn the joined-mesh test relies on.
  EXPECT_EQ(tent->transform, (MeshMatrix{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(flag->transform, (MeshMatrix{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 2, 0, 1}));
  EXPECT_EQ(tent->meshes.size(), 2u);  // one per material
  ASSERT_EQ(flag->meshes.size(), 1u);
  const MeshPart& flagMesh = build.scene.parts[flag->meshes[0]];
  // the mesh in its own frame's space, as written
  EXPECT_EQ(flagMesh.positions, (std::vector<float>{0, 0, 0, 0, 1, 0, 1, 0.5f, 0}));
  EXPECT_EQ(flagMesh.uvs, (std::vector<float>{0, 1, 0, 0, 1, 0.5f}));
  EXPECT_EQ(flagMesh.triangles, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(MeshXFile, AnimationSetsKeepTheirKeysAsWritten) {
  for (const char* name : kEncodings) {
    SCOPED_TRACE(name);
    const MeshBuild build = Load(name);
    ASSERT_EQ(build.scene.animationSets.size(), 1u);
    const MeshAnimationSet& set = build.scene.animationSets[0];
    EXPECT_EQ(set.name, "Wave");
    EXPECT_EQ(set.ticksPerSecond, 4800);
    EXPECT_EQ(set.duration, 4800);
    ASSERT_EQ(set.tracks.size(), 1u);
    const MeshAnimationTrack& track = set.tracks[0];
    EXPECT_EQ(track.frameName, "Flag");
    ASSERT_EQ(track.rotationKeys.size(), 2u);
    EXPECT_EQ(track.rotationKeys[0].time, 0);
    EXPECT_FLOAT_EQ(track.rotationKeys[0].w, 1);
    EXPECT_EQ(track.rotationKeys[1].time, 4800);
    EXPECT_NEAR(track.rotationKeys[1].w, 0.70710677f, 1e-6);
    EXPECT_NEAR(track.rotationKeys[1].x, 0, 1e-6);
    EXPECT_NEAR(track.rotationKeys[1].y, 0.70710677f, 1e-6);
    EXPECT_NEAR(track.rotationKeys[1].z, 0, 1e-6);
    ASSERT_EQ(track.scaleKeys.size(), 2u);
    EXPECT_FLOAT_EQ(track.scaleKeys[1].x, 1.5f);
    ASSERT_EQ(track.positionKeys.size(), 3u);
    EXPECT_EQ(track.positionKeys[1].time, 2400);
    EXPECT_FLOAT_EQ(track.positionKeys[1].x, 0);
    EXPECT_FLOAT_EQ(track.positionKeys[1].y, 3);
    EXPECT_FLOAT_EQ(track.positionKeys[1].z, 0.5f);
  }
}

// Positions match within 1e-5 because frame transforms add rounding; uvs pass through untouched,
// so they must match exactly.
bool HasVertex(const MeshGeometry& g, float x, float y, float z, float u, float v) {
  for (const MeshVertex& p : g.vertices) {
    if (std::abs(p.x - x) < 1e-5 && std::abs(p.y - y) < 1e-5 && std::abs(p.z - z) < 1e-5 && p.u == u &&
        p.v == v) {
      return true;
    }
  }
  return false;
}

TEST(MeshXFile, JoinedMeshPlacesEveryPartByItsFrames) {
  const MeshGeometry& g = Load("tent.x").geometry;
  // tent apex (0, 2, 0): turned about y (stays), then moved by the root to (3, 1, 5); uv as written
  EXPECT_TRUE(HasVertex(g, 3, 1, 5, 0.5f, 0));
  // floor corner (-1, 0, -1) with uv (0, 1): the tent frame maps (x, y, z) to (z, y, -x)
  EXPECT_TRUE(HasVertex(g, 3 - 1, -1, 5 + 1, 0, 1));
  // flag tip (1, 0.5, 0): scaled 2 and raised 2 by its frame, then moved by the root
  EXPECT_TRUE(HasVertex(g, 3 + 2, -1 + 1 + 2, 5, 1, 0.5f));
  // subsets: four walls, the floor quad as two triangles, the flag
  ASSERT_EQ(g.attributes.size(), 3u);
  EXPECT_EQ(g.attributes[0].faceCount, 4u);
  EXPECT_EQ(g.attributes[1].faceCount, 2u);
  EXPECT_EQ(g.attributes[2].faceCount, 1u);
  EXPECT_EQ(g.FaceCount(), 7u);
}

TEST(MeshXFile, NormalsAreUnitLengthAndFacesKeepTheirWinding) {
  const MeshBuild build = Load("tent-bin.x");
  const MeshGeometry& g = build.geometry;
  // Every vertex normal must be normalised whatever its frame did, including the flag, whose frame
  // scales by 2.
  for (const MeshVertex& v : g.vertices) EXPECT_NEAR(std::hypot(v.nx, v.ny, v.nz), 1, 1e-5);
  // The tent is closed and convex: with clockwise front faces every face normal points away from its
  // centre, (3, 0.4, 5) after placement.
  const float centre[3] = {3, -1 + 0.4f, 5};
  for (const MeshAttributeRange& range : g.attributes) {
    // Skips the last range, which the joined-mesh test shows to be the single flag triangle; a
    // lone flat triangle has no inside to face away from.
    if (range.attributeId == g.attributes.back().attributeId) continue;  // the flag is a lone triangle
    for (uint32_t f = range.faceStart; f < range.faceStart + range.faceCount; ++f) {
      // Indices form a triangle list, three per face; only the first corner's normal is tested,
      // and a positive dot product with its offset from the centre means it faces outward.
      const MeshVertex& a = g.vertices[g.indices[f * 3]];
      const float out[3] = {a.x - centre[0], a.y - centre[1], a.z - centre[2]};
      EXPECT_GT(a.nx * out[0] + a.ny * out[1] + a.nz * out[2], 0) << "face " << f;
    }
  }
}

TEST(MeshXFile, BoundingSphereHoldsEveryVertex) {
  const MeshBuild build = Load("tent.x");
  // Sums in double so that rounding over many vertices does not push the mean outside the 1e-5
  // tolerance.
  double sum[3] = {0, 0, 0};
  float farthest = 0;
  for (const MeshVertex& v : build.geometry.vertices) {
    sum[0] += v.x, sum[1] += v.y, sum[2] += v.z;
  }
  const size_t n = build.geometry.vertices.size();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(build.sphere.centre[k], sum[k] / n, 1e-5);
  for (const MeshVertex& v : build.geometry.vertices) {
    farthest = std::max(farthest, std::hypot(v.x - build.sphere.centre[0], v.y - build.sphere.centre[1],
                                             v.z - build.sphere.centre[2]));
  }
  // The radius must reach exactly the farthest vertex and no further; the lower bound rules out a
  // sphere collapsed onto the centre.
  EXPECT_NEAR(build.sphere.radius, farthest, 1e-5);
  EXPECT_GT(build.sphere.radius, 1.5f);
}

struct BadData {
  const char* what;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Takes the bytes by value and returns a copy with one byte set; at() throws if the offset lies
// past the end of the fixture.
std::vector<uint8_t> Changed(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

TEST(MeshXFile, CorruptDataGivesNoMeshAndAReason) {
  const std::vector<uint8_t> text = ReadFixture("tent.x");
  const std::vector<uint8_t> binary = ReadFixture("tent-bin.x");
  const std::vector<uint8_t> tzip = ReadFixture("tent-tzip.x");
  // The cases fail at different stages: before the header is recognised, after it with nothing to
  // read, inside text, binary and compressed bodies, and at the checks on counts and indices.
  const BadData cases[] = {
      {"empty", {}},
      {"garbage", Bytes("this is not a mesh at all, just some words")},
      {"short header", Bytes("xof 0303")},
      {"unknown format", Bytes("xof 0303abcd0032 Frame {}")},
      {"header only", Bytes("xof 0303txt 0032")},
      {"text cut inside the first mesh", {text.begin(), text.begin() + 700}},
      {"binary cut inside the vertex list", {binary.begin(), binary.begin() + 420}},
      {"compressed cut inside the first block", {tzip.begin(), tzip.begin() + tzip.size() / 2}},
      {"compressed block with a broken stream", Changed(tzip, 30, 0xFF)},
      // a material list that names a material it does not carry
      {"text material list broken", Changed(text, 1770, 0xFF)},
      // a face index far out of range, and an absurd vertex count
      {"binary face index out of range", Changed(binary, 826, 0x7F)},
      {"binary vertex count absurd", Changed(binary, 410, 0x7F)},
  };
  for (const BadData& c : cases) {
    SCOPED_TRACE(c.what);
    MeshBuild build;
    std::string error;
    EXPECT_FALSE(LoadMeshFromXInMemory(c.bytes.data(), c.bytes.size(), build, error));
    EXPECT_FALSE(error.empty());
    // A failed load must leave the output empty, not holding the part it read before the failure.
    EXPECT_TRUE(build.geometry.vertices.empty());
    EXPECT_TRUE(build.scene.parts.empty());
  }
}

TEST(MeshXFile, EveryTruncationIsRefusedOrReadCleanly) {
  const std::vector<uint8_t> binary = ReadFixture("tent-bin.x");
  // Steps of 53 bytes give a spread of cut points, size 0 among them, without trying every length.
  for (size_t size = 0; size < binary.size(); size += 53) {
    MeshBuild build;
    std::string error;
    if (!LoadMeshFromXInMemory(binary.data(), size, build, error)) {
      EXPECT_FALSE(error.empty()) << size;
    } else {
      // A cut that still loads must have produced a usable mesh, not an empty success.
      EXPECT_GT(build.geometry.FaceCount(), 0u) << size;
    }
  }
}

TEST(MeshXFile, OversizedDataIsRefusedUnread) {
  // One byte over the limit, all spaces after a valid text header, so only the size check can
  // refuse it.
  std::vector<uint8_t> huge(kMaxMeshDataBytes + 1, ' ');
  std::copy_n("xof 0303txt 0032", 16, huge.begin());
  MeshBuild build;
  std::string error;
  EXPECT_FALSE(LoadMeshFromXInMemory(huge.data(), huge.size(), build, error));
  EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
}

// Meshes are read while the player's other threads run: several imports at once each get their own
// answer, and none waits on a pipe that another import's helper holds open.
TEST(MeshXFile, ImportsFromSeveralThreadsAtOnceGiveTheSameMesh) {
  // Stops early when the helper program is not found beside the test program, so the thread
  // results below are not judged without it.
  ASSERT_FALSE(MeshImportHelperPath().empty()) << kMeshImportHelperName << " is not beside the test program";
  const MeshBuild expected = Load("tent.x");
  // Both vectors are sized before any thread starts, so each thread writes only its own slot and
  // nothing reallocates under the others.
  std::vector<MeshBuild> builds(6);
  std::vector<std::string> errors(builds.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < builds.size(); ++i) {
    threads.emplace_back([&, i] {
      // Six threads over four encodings: i % 4 runs 0, 1, 2, 3, 0, 1, so the text and binary files
      // are each read by two threads at once.
      const std::vector<uint8_t> bytes = ReadFixture(kEncodings[i % 4]);
      LoadMeshFromXInMemory(bytes.data(), bytes.size(), builds[i], errors[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < builds.size(); ++i) {
    EXPECT_EQ(errors[i], "") << kEncodings[i % 4];
    // An empty error and identical indices show that each concurrent import produced the full
    // mesh.
    EXPECT_EQ(builds[i].geometry.indices, expected.geometry.indices) << kEncodings[i % 4];
  }
}

}  // namespace
}  // namespace gk
