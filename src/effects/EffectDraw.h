#pragma once
// Drawing through an effect, for screen effects: meshes of positions in picture pixels with one pair of
// texture coordinates, drawn with every pass of the effect's current technique under the scene's
// camera and zoom. The effect's vertex stage receives that chain as "WorldViewProj".
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Effect.h"
#include "platform/gfx/Resources.h"

namespace gk {

// Position and texture coordinates (D3DFVF_XYZ | D3DFVF_TEX1, 20 bytes).
struct EffectVertex {
  float x, y, z, u, v;
};

// An indexed triangle list on the device.
struct EffectMesh {
  gfx::VertexBufferPtr vertices;
  gfx::IndexBufferPtr indices;
  uint32_t vertexCount = 0;
  uint32_t primitiveCount = 0;

  // Replaces the contents (buffers made again when the sizes change). False without a device.
  bool Set(const std::vector<EffectVertex>& vertexList, const std::vector<uint16_t>& indexList);
};

// An empty four-vertex buffer of EffectVertex for a triangle strip; null without a device.
gfx::VertexBufferPtr MakeEffectQuad();

// The picture's quad: (0, h), (0, 0), (w, h), (w, 0) with texture coordinates (0, 1), (0, 0), (1, 1),
// (1, 0), as a triangle strip. Rebuilt only when the size changes.
class PictureQuad {
 public:
  // The buffer for a w × h picture; null without a device.
  const gfx::VertexBufferPtr& For(uint32_t w, uint32_t h);

 private:
  gfx::VertexBufferPtr buffer_;
  uint32_t w_ = 0, h_ = 0;
};

// The picture quad with every pass of the effect (world: the scene's camera and zoom).
void DrawQuadWithEffect(const gfx::VertexBufferPtr& quad, gfx::Effect& effect);
// The mesh with every pass of the effect.
void DrawIndexedWithEffect(const EffectMesh& mesh, gfx::Effect& effect);

// The float parameters an effect receives in one frame, by name, in the order set.
class EffectValues {
 public:
  void Set(const std::string& name, std::initializer_list<float> values);
  // Null when the name was not set.
  const std::vector<float>* Find(const std::string& name) const;
  // Every value to the effect (names the effect lacks are ignored).
  void ApplyTo(gfx::Effect& effect) const;

 private:
  std::vector<std::pair<std::string, std::vector<float>>> values_;
};

}  // namespace gk
