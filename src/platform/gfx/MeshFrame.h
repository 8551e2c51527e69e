#pragma once
// The frame hierarchy and animation sets of a .x scene, as the file states them: frame names, each
// frame's transformation relative to its parent (row-vector convention, p' = p x M, translation in the
// last row), the meshes attached to each frame and the key-framed animation of named frames.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gk {

using MeshMatrix = std::array<float, 16>;  // row-major, row-vector convention

inline constexpr MeshMatrix MeshIdentity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// a x b: a applies first.
MeshMatrix MeshMultiply(const MeshMatrix& a, const MeshMatrix& b);

// One mesh of the file, in the frame that holds it: positions in the frame's own space, triangles with
// clockwise front faces (left-handed), uv with (0, 0) at the texture's top left.
struct MeshPart {
  std::string name;
  uint32_t materialIndex = 0;
  std::vector<float> positions;  // x, y, z per vertex
  std::vector<float> normals;    // x, y, z per vertex, or empty
  std::vector<float> uvs;        // u, v per vertex, or empty
  std::vector<uint32_t> triangles;
};

struct MeshFrame {
  std::string name;
  MeshMatrix transform = MeshIdentity();  // relative to the parent frame
  std::vector<uint32_t> meshes;           // indices into MeshScene::parts
  std::vector<MeshFrame> children;

  // Depth-first search by name; null when absent.
  const MeshFrame* Find(const std::string& frameName) const;
};

struct MeshVectorKey {
  double time = 0;  // in ticks
  float x = 0, y = 0, z = 0;
};

struct MeshQuaternionKey {
  double time = 0;                   // in ticks
  float w = 1, x = 0, y = 0, z = 0;  // as stored in the file
};

struct MeshAnimationTrack {
  std::string frameName;
  std::vector<MeshQuaternionKey> rotationKeys;
  std::vector<MeshVectorKey> scaleKeys;
  std::vector<MeshVectorKey> positionKeys;
};

struct MeshAnimationSet {
  std::string name;
  double ticksPerSecond = 0;  // 0 when the file gives none
  double duration = 0;        // in ticks
  std::vector<MeshAnimationTrack> tracks;
};

struct MeshScene {
  MeshFrame root;
  std::vector<MeshPart> parts;
  std::vector<MeshAnimationSet> animationSets;
};

}  // namespace gk
