/*
 * Lets a sprite constructor draw through an effect. QX_FXObj owns the constructor and loads its
 * effect when built, refills sprites and vertices on each Advance, and has the constructor set the
 * effect's parameters before each draw.
 */
#include "particles/QX_FXParticleSystemCtrl.h"

#include "document/FieldIO.h"
#include "particles/EffectDrawing.h"

namespace gk {

QX_FXParticleSystemCtrl::QX_FXParticleSystemCtrl() = default;
QX_FXParticleSystemCtrl::QX_FXParticleSystemCtrl(const QX_FXParticleSystemCtrl& other) = default;
QX_FXParticleSystemCtrl::~QX_FXParticleSystemCtrl() = default;

void QX_FXParticleSystemCtrl::LoadEffect() {
  effect = LoadEffectResource(effectLink.key);
}

void QX_FXParticleSystemCtrl::TransferBody(FieldIO& io, uint32_t) {
  effectLink.Transfer(io, "Effect");
  TransferSpriteBase(io);
}

void QX_FXParticleSystemCtrl::TransferFXRecord(FieldIO& io) {
  // The qualified call runs this class's body even where a subclass overrides TransferBody. It is
  // nested as the "base" record with its own version.
  TransferRecord(io, "base", u"QX_FXParticleSystemCtrl", fxVersion_,
                 [&](uint32_t v) { QX_FXParticleSystemCtrl::TransferBody(io, v); });
}

// owner has been moved into the base, so system comes from owner_. system is declared before
// geometry, so it is already set when geometry is built from it.
QX_FXObj::QX_FXObj(std::unique_ptr<QX_FXParticleSystemCtrl> owner)
    : QX_ABObj(std::move(owner)),
      system(static_cast<QX_FXParticleSystemCtrl*>(owner_.get())),
      geometry(*system) {
  system->LoadEffect();
}

QX_FXObj::~QX_FXObj() = default;

void QX_FXObj::Advance(float time) {
  geometry.AdvanceSprites(time);
  geometry.FillVertices();
}

void QX_FXObj::Render(QX_2D_Light& scene) {
  // PrepareRender runs even without an effect; only the draw is skipped.
  system->PrepareRender(scene);
  if (system->effect) DrawColoredIndexedWithEffect(scene, geometry, *system->effect);
}

}  // namespace gk
