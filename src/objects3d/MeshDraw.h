#pragma once
// The slide's drawing services for meshes: every frame of a mesh list drawn with its World through the
// scene's camera and layout, with the list's texture.
namespace gk {

class QX_2D_Light;
class MeshList;

// Each frame of list.Frames once, culling by its CullFlag (set: counter-clockwise faces culled). An
// alpha-blended list draws every frame a second time with the other cull mode, so both sides show.
void DrawMeshInstances(QX_2D_Light& scene, MeshList& list);

// Each child frame of the list's own frame, twice (counter-clockwise faces culled, then clockwise):
// both sides of thin meshes, colour and alpha from the texture, blended.
void DrawMeshInstancesTwoSided(QX_2D_Light& scene, MeshList& list);

}  // namespace gk
