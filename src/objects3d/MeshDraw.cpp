/*
 * Draws mesh lists through the fixed-function pipeline. BindMesh sets the buffers, the FVF and a
 * texture stage that takes colour and alpha straight from the texture. DrawOne sets a frame's
 * World and cull mode and issues one indexed draw. Both entry points need a current device, frames
 * or children, a non-empty mesh and a texture, and set the scene's base transforms before drawing.
 * On return they leave cull mode off and alpha blending off, whatever those states were before.
 */
#include "objects3d/MeshDraw.h"

#include "objects3d/QX_Frame.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Mesh.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"

namespace gk {
namespace {

using namespace gfx;

// Sets the mesh's buffers and texture; false when there is nothing to draw.
bool BindMesh(Device& device, const MeshList& list) {
  // On false nothing has been set on the device, so the callers return without touching it.
  if (list.mesh.Empty() || !list.MeshTexture) return false;
  // Clearing the vertex shader makes the FVF and texture stage states below govern the draw.
  device.SetVertexShader(nullptr);
  device.SetFVF(Mesh::kFvf);
  device.SetStreamSource(0, list.mesh.vertices, 0, sizeof(MeshVertex));
  device.SetIndices(list.mesh.indices);
  device.SetTexture(0, list.MeshTexture);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  return true;
}

void DrawOne(QX_2D_Light& scene, Device& device, const MeshList& list, const QX_Frame& frame, uint32_t cull) {
  scene.SetWorld(frame.World);
  device.SetRenderState(D3DRS_CULLMODE, cull);
  device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, list.mesh.vertexCount, 0, list.mesh.faceCount);
}

// CCW is chosen when exactly one of the two is true. For example, with CullFlag set the first loop
// culls CCW and the second loop culls CW.
uint32_t CullFor(bool ccwFirst, bool secondLoop) {
  return ccwFirst != secondLoop ? D3DCULL_CCW : D3DCULL_CW;
}

}  // namespace

void DrawMeshInstances(QX_2D_Light& scene, MeshList& list) {
  Device* device = CurrentDevice();
  if (!device || list.Frames.empty() || !BindMesh(*device, list)) return;
  scene.SetBaseTransforms();
  if (list.AlphaBlend) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  // An opaque list stops after this loop, so only the faces left by each frame's first cull mode
  // show.
  for (const QX_Frame* frame : list.Frames)
    DrawOne(scene, *device, list, *frame, CullFor(frame->CullFlag, false));
  // The second pass flips each frame's cull mode, so the faces culled in the first pass are drawn
  // afterwards, blended over them.
  if (list.AlphaBlend) {
    for (const QX_Frame* frame : list.Frames)
      DrawOne(scene, *device, list, *frame, CullFor(frame->CullFlag, true));
  }
  // Reset even when blending was never switched on, so later draws do not inherit a cull mode or
  // blending.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void DrawMeshInstancesTwoSided(QX_2D_Light& scene, MeshList& list) {
  Device* device = CurrentDevice();
  if (!device || list.Children.empty() || !BindMesh(*device, list)) return;
  scene.SetBaseTransforms();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (const auto& child : list.Children) {
    // Culling CCW first and CW second draws the clockwise faces, then the counter-clockwise ones,
    // so each child shows both sides.
    DrawOne(scene, *device, list, *child, D3DCULL_CCW);
    DrawOne(scene, *device, list, *child, D3DCULL_CW);
  }
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

}  // namespace gk
