#pragma once
// Sprite particle systems drawn through a compiled effect: the constructor base that holds the effect
// link and the loaded effect, and QX_FXObj, the render object that fills the sprites every frame and
// draws them through the effect once the constructor has set it up (PrepareRender).
#include <memory>

#include "params/QX_ABObj.h"
#include "params/QX_FileLink3.h"
#include "particles/ParticleGeomArray.h"
#include "particles/QX_ParticleSystemCtrl.h"
#include "platform/gfx/Effect.h"

namespace gk {

class QX_FXParticleSystemCtrl : public QX_ParticleSystemCtrl {
 public:
  QX_FXParticleSystemCtrl();
  ~QX_FXParticleSystemCtrl() override;

  // The effect named by the effect link, from the current resource table (null when missing).
  void LoadEffect() override;

  const char16_t* ClassName() const override { return u"QX_FXParticleSystemCtrl"; }
  // The effect link, then the "QX_BaseSpriteProp" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  QX_HLSLEffectFile effectLink;
  gfx::EffectPtr effect;

 protected:
  QX_FXParticleSystemCtrl(const QX_FXParticleSystemCtrl& other);
  // The complete "QX_FXParticleSystemCtrl" record inside a kind's.
  void TransferFXRecord(FieldIO& io);

 private:
  uint32_t fxVersion_ = 1;
};

class QX_FXObj : public QX_ABObj {
 public:
  // Sizes the particles to the owner's count and loads its effect.
  explicit QX_FXObj(std::unique_ptr<QX_FXParticleSystemCtrl> owner);
  ~QX_FXObj() override;

  // PrepareRender of the owner, then the sprites through its effect (nothing without an effect).
  void Render(QX_2D_Light& scene) override;
  void SyncBounds() override {}
  void Advance(float time) override;

  ParticleGeomArray& Geometry() { return geometry; }
  QX_FXParticleSystemCtrl& System() { return *system; }

 private:
  QX_FXParticleSystemCtrl* system;
  ParticleGeomArray geometry;
};

}  // namespace gk
