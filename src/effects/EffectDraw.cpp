/*
 * Uploads and draws effect geometry using a fixed vertex format of position plus one texture pair.
 * EffectMesh::Set fills indexed buffers, and PictureQuad caches a strip quad per picture size.
 * Both draw functions run every pass of the effect through AllPasses, which first sets the
 * world-view-projection matrix. EffectValues stores named float arrays in insertion order and
 * pushes them to an effect.
 */
#include "effects/EffectDraw.h"

#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

namespace {

// This format must match EffectVertex: three position floats and one texture pair, 20 bytes in
// all.
constexpr uint32_t kEffectFvf = gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1;

// Every pass of the current technique, `draw` inside each.
template <class Draw>
void AllPasses(gfx::Effect& effect, Draw&& draw) {
  effect.SetMatrix("WorldViewProj", CurrentViewState().WorldViewProjection());
  uint32_t passes = 0;
  // If Begin fails nothing is drawn and End is not called; a pass whose BeginPass fails is skipped
  // without EndPass.
  if (gfx::Failed(effect.Begin(&passes, 0))) return;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (gfx::Failed(effect.BeginPass(pass))) continue;
    draw();
    effect.EndPass();
  }
  effect.End();
}

}  // namespace

bool EffectMesh::Set(const std::vector<EffectVertex>& vertexList, const std::vector<uint16_t>& indexList) {
  gfx::Device* device = CurrentDevice();
  if (!device) return false;
  const auto vertexBytes = static_cast<uint32_t>(vertexList.size() * sizeof(EffectVertex));
  const auto indexBytes = static_cast<uint32_t>(indexList.size() * sizeof(uint16_t));
  // Buffers are reused while their byte size is unchanged, so rebuilding a grid of the same size
  // only refills them; for cells = 2, that is 180 vertex bytes and 48 index bytes.
  if (!vertices || vertices->Length() != vertexBytes) {
    vertices.reset();
    if (gfx::Failed(device->CreateVertexBuffer(vertexBytes, gfx::D3DUSAGE_WRITEONLY, kEffectFvf,
                                               gfx::D3DPOOL_MANAGED, &vertices)))
      return false;
  }
  if (!indices || indices->Length() != indexBytes) {
    indices.reset();
    if (gfx::Failed(device->CreateIndexBuffer(indexBytes, gfx::D3DUSAGE_WRITEONLY, gfx::D3DFMT_INDEX16,
                                              gfx::D3DPOOL_MANAGED, &indices)))
      return false;
  }
  if (!gfx::FillBuffer(vertices, vertexList.data(), vertexBytes)) return false;
  if (!gfx::FillBuffer(indices, indexList.data(), indexBytes)) return false;
  vertexCount = static_cast<uint32_t>(vertexList.size());
  // The index list is read as a triangle list, so three indices make one primitive; 24 indices
  // give 8.
  primitiveCount = static_cast<uint32_t>(indexList.size() / 3);
  return true;
}

gfx::VertexBufferPtr MakeEffectQuad() {
  gfx::Device* device = CurrentDevice();
  gfx::VertexBufferPtr buffer;
  // The buffer holds 80 bytes (4 × 20) and is left unfilled for the caller.
  if (!device || gfx::Failed(device->CreateVertexBuffer(4 * sizeof(EffectVertex), gfx::D3DUSAGE_WRITEONLY,
                                                        kEffectFvf, gfx::D3DPOOL_MANAGED, &buffer)))
    return nullptr;
  return buffer;
}

const gfx::VertexBufferPtr& PictureQuad::For(uint32_t w, uint32_t h) {
  // The buffer is cleared before rebuilding, so a failed rebuild returns a null reference and the
  // next call tries again.
  if (buffer_ && w == w_ && h == h_) return buffer_;
  buffer_.reset();
  gfx::VertexBufferPtr made = MakeEffectQuad();
  if (!made) return buffer_;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The strip order (0,h), (0,0), (w,h), (w,0) forms two triangles covering the picture, with
  // texture v = 1 at y = h.
  const EffectVertex quad[4] = {{0, fh, 0, 0, 1}, {0, 0, 0, 0, 0}, {fw, fh, 0, 1, 1}, {fw, 0, 0, 1, 0}};
  if (!gfx::FillBuffer(made, quad, sizeof quad)) return buffer_;
  buffer_ = std::move(made);
  w_ = w;
  h_ = h;
  return buffer_;
}

void DrawQuadWithEffect(const gfx::VertexBufferPtr& quad, gfx::Effect& effect) {
  gfx::Device* device = CurrentDevice();
  if (!device || !quad) return;
  AllPasses(effect, [&] {
    device->SetFVF(kEffectFvf);
    device->SetStreamSource(0, quad, 0, sizeof(EffectVertex));
    // The strip of four vertices draws as two triangles.
    device->DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, 0, 2);
  });
}

void DrawIndexedWithEffect(const EffectMesh& mesh, gfx::Effect& effect) {
  gfx::Device* device = CurrentDevice();
  // A mesh whose Set failed or that has no triangles is skipped without touching the effect.
  if (!device || !mesh.vertices || !mesh.indices || mesh.primitiveCount == 0) return;
  AllPasses(effect, [&] {
    device->SetFVF(kEffectFvf);
    device->SetStreamSource(0, mesh.vertices, 0, sizeof(EffectVertex));
    device->SetIndices(mesh.indices);
    device->DrawIndexedPrimitive(gfx::D3DPT_TRIANGLELIST, 0, 0, mesh.vertexCount, 0, mesh.primitiveCount);
  });
}

void EffectValues::Set(const std::string& name, std::initializer_list<float> values) {
  // The search is linear; setting a name again replaces its values and keeps its first position.
  for (auto& [n, v] : values_)
    if (n == name) {
      v.assign(values);
      return;
    }
  values_.emplace_back(name, std::vector<float>(values));
}

const std::vector<float>* EffectValues::Find(const std::string& name) const {
  for (const auto& [n, v] : values_)
    if (n == name) return &v;
  return nullptr;
}

void EffectValues::ApplyTo(gfx::Effect& effect) const {
  // Values are applied in the order they were first set.
  for (const auto& [n, v] : values_) effect.SetFloatArray(n, v.data(), static_cast<uint32_t>(v.size()));
}

}  // namespace gk
