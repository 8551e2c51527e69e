#pragma once
// The render object of a sprite particle system: its particles in one sprite array, the frames of its
// image and an optional overlay texture. Drawn in one call (two with the overlay).
#include <memory>

#include "params/QX_ABObj.h"
#include "particles/ParticleGeomArray.h"
#include "particles/SoftSpriteLayer.h"
#include "platform/gfx/Resources.h"

namespace gk {

class QX_ParticleSystemCtrl;

class QX_SpriteArrayObj : public QX_ABObj {
 public:
  // Takes the owner (a copy of the constructor): fetches the frames of its image and its overlay from
  // the current resource table, then sizes the particles to its count.
  explicit QX_SpriteArrayObj(std::unique_ptr<QX_ParticleSystemCtrl> owner);
  ~QX_SpriteArrayObj() override;

  void Render(QX_2D_Light& scene) override;
  void SyncBounds() override;
  bool HitTest(float x, float y) const override;
  // The owner starts over; every particle's per-kind times are cleared.
  void Restart() override;
  // Particles move; the vertices are written every frame, or only on texture-frame switches when the
  // owner's FrameGated is set.
  void Advance(float time) override;

  QX_ParticleSystemCtrl& System() { return *system; }
  ParticleGeomArray& Geometry() { return geometry; }
  AnimatedTexture& Frames() { return frames; }
  SoftSpriteLayer& Layer() { return layer; }
  gfx::TexturePtr OverlayTexture;

 private:
  QX_ParticleSystemCtrl* system;
  AnimatedTexture frames;
  ParticleGeomArray geometry;
  SoftSpriteLayer layer;
};

// Draws a sprite batch as the slide draws sprites: the scene's transforms with the batch's own world,
// no culling, texture × diffuse, blended by the owner's BlendMode; the overlay texture a second time.
// Draws nothing when the frame texture is missing or there are no sprites.
void DrawSpriteBatch(QX_2D_Light& scene, QX_SpriteArrayObj& batch);

}  // namespace gk
