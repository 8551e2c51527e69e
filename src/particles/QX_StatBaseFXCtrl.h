#pragma once
// The base of the kinds drawn as one large sprite through an effect (explosions and texts): the
// sprite's centre and size. Drawn by a QX_FXObj, which lets the kind set its effect up before drawing.
#include <cstdint>

#include "params/MediaParam.h"
#include "particles/QX_FXParticleSystemCtrl.h"
#include "platform/math/Matrix.h"

namespace gk {

class QX_StatBaseFXCtrl : public QX_FXParticleSystemCtrl {
 public:
  // The centre is the middle of the picture.
  QX_StatBaseFXCtrl();
  ~QX_StatBaseFXCtrl() override;

  // A QX_FXObj around a copy of this constructor.
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  // Every sprite stands on the centre; an explosion's sprite is a square of side SizeScale.
  uint32_t KindCountLimit() const override { return kStackedSprites; }
  double SpriteAreaBound() const override {
    return static_cast<double>(sizeScale.value) * static_cast<double>(sizeScale.value);
  }

  const char16_t* ClassName() const override { return u"QX_StatBaseFXCtrl"; }
  // float32 Centre x, y, z; from version 2 on uint32 SpriteHeight and SpriteWidth; then the
  // "QX_BaseFXCtrl" record (which holds the "QX_FXParticleSystemCtrl" record).
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<Vector3> centre;
  MediaParamT<uint32_t> spriteHeight{0};
  MediaParamT<uint32_t> spriteWidth{0};

 protected:
  QX_StatBaseFXCtrl(const QX_StatBaseFXCtrl& other);
  // The complete "QX_StatBaseFXCtrl" record inside a kind's.
  void TransferStatBaseRecord(FieldIO& io);

 private:
  uint32_t statBaseVersion_ = 2;
  uint32_t baseFXVersion_ = 1;
};

}  // namespace gk
