#pragma once
// The behaviour of one edge of a flow's bounds: wrap with a fade (mode 0), bounce (mode 1) or bounce
// after a pause (mode 2). The owning kind checks its four edges once per frame per particle.
#include <cstdint>

#include "document/QX_IOF_Item.h"
#include "params/MediaParam.h"

namespace gk {

class QX_ParticleSystemCtrl;
struct SpriteParticle;

class QX_BoundControl : public QX_IOF_Item {
 public:
  enum Side : int32_t { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

  QX_BoundControl();
  QX_BoundControl(const QX_BoundControl& other);
  QX_BoundControl& operator=(const QX_BoundControl&) = delete;

  // Which edge this is, on the bounds of `owner`.
  void SetSide(int32_t side, const QX_ParticleSystemCtrl& owner);
  // True while this edge handles the particle (it then owns it until it lets go).
  bool Check(SpriteParticle& p) const;
  // One frame of a particle this edge is handling.
  bool Continue(SpriteParticle& p) const;

  const char16_t* ClassName() const override { return u"QX_BoundControl"; }
  // int32 Mode; uint32 FadeOut; uint32 FadeIn; uint32 DelayMin; uint32 DelayMax.
  void TransferBody(FieldIO& io, uint32_t version) override;

  int32_t side = -1;
  MediaParamT<int32_t> mode{0};
  MediaParamT<uint32_t> fadeOut{0};   // milliseconds
  MediaParamT<uint32_t> fadeIn{0};    // milliseconds
  MediaParamT<uint32_t> delayMin{0};  // milliseconds
  MediaParamT<uint32_t> delayMax{0};  // milliseconds

 private:
  bool Outside(const SpriteParticle& p) const;
  bool Touching(const SpriteParticle& p) const;
  float& AxisVelocity(SpriteParticle& p) const;
  float RandomDelay() const;

  const QX_ParticleSystemCtrl* owner_ = nullptr;
};

}  // namespace gk
