/*
 * Draws particle sprite arrays and a picture-sized quad through a compiled effect. Each draw
 * function binds a fixed-function vertex format and stream. It sets WorldViewProj from the current
 * view state and the world transform, which it also gives the scene. It then hands one draw call
 * to DrawPasses, which repeats it for every pass.
 */
#include "particles/EffectDrawing.h"

#include <functional>

#include "document/ArchiveTypes.h"
#include "document/QX_DocResManager.h"
#include "particles/SpriteGeometry.h"
#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/EffectLibrary.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

using namespace gfx;

namespace {
struct PosTexVertex {
  float x, y, z, u, v;
};
constexpr uint32_t kPosTexFvf = D3DFVF_XYZ | D3DFVF_TEX1;

void DrawPasses(Effect& effect, const std::function<void()>& draw) {
  uint32_t passes = 0;
  // When Begin fails nothing draws and End is not called; a pass that fails to begin is skipped
  // without EndPass.
  if (Failed(effect.Begin(&passes, 0))) return;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (Failed(effect.BeginPass(pass))) continue;
    draw();
    effect.EndPass();
  }
  effect.End();
}
}  // namespace

EffectPtr LoadEffectResource(const ResourceKey& key) {
  // The show's own compiled effect for the key, or our GLSL for it (see CreateEffect); the resource table
  // tells it about device resets.
  if (key.name.empty()) return nullptr;
  return CreateEffect(key);
}

void DrawColoredIndexedWithEffect(QX_2D_Light& scene, QX_SpriteArrayT& mesh, Effect& effect) {
  Device* device = CurrentDevice();
  // Nothing draws without a device, without triangles, or when uploading to device buffers fails.
  if (!device || mesh.TriangleCount() == 0 || !mesh.Upload(*device)) return;
  scene.SetWorld(mesh.world);
  effect.SetMatrix("WorldViewProj", CurrentViewState().WorldViewProjection(mesh.world));
  device->SetVertexShader(nullptr);
  device->SetFVF(DX_V::kFvf);
  device->SetStreamSource(0, mesh.DeviceVertices(), 0, sizeof(DX_V::PCT));
  device->SetIndices(mesh.DeviceIndices());
  DrawPasses(effect, [&] {
    device->DrawIndexedPrimitive(mesh.PrimitiveType(), 0, 0, mesh.VertexCount(), 0, mesh.TriangleCount());
  });
}

void DrawPictureQuadWithEffect(QX_2D_Light& scene, VertexBufferPtr& buffer, Effect& effect) {
  Device* device = CurrentDevice();
  if (!device) return;
  // The buffer is made once and kept by the caller; a failed creation leaves the pointer null, so
  // the next call tries again.
  if (!buffer && Failed(device->CreateVertexBuffer(4 * sizeof(PosTexVertex), D3DUSAGE_WRITEONLY, kPosTexFvf,
                                                   D3DPOOL_MANAGED, &buffer)))
    return buffer.reset();
  const auto w = static_cast<float>(scene.ImageWidth()), h = static_cast<float>(scene.ImageHeight());
  // Triangle-strip order: the two triangles drawn below cover 0..w by 0..h.
  const PosTexVertex v[4] = {{0, h, 0, 0, 1}, {0, 0, 0, 0, 0}, {w, h, 0, 1, 1}, {w, 0, 0, 1, 0}};
  // Refilled on every call, so a new picture size applies on the next draw.
  if (!FillBuffer(buffer, v, sizeof(v))) return;
  const Matrix identity;
  scene.SetWorld(identity);
  effect.SetMatrix("WorldViewProj", CurrentViewState().WorldViewProjection(identity));
  device->SetVertexShader(nullptr);
  device->SetFVF(kPosTexFvf);
  device->SetStreamSource(0, buffer, 0, sizeof(PosTexVertex));
  DrawPasses(effect, [&] { device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); });
}

}  // namespace gk
