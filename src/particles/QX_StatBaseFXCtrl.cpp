/*
 * Sets up the base of the effect-drawn kinds: the centre defaults to the middle of the picture,
 * the render object is a QX_FXObj built around a clone, and the fields are read or written inside
 * nested "QX_StatBaseFXCtrl" and "QX_BaseFXCtrl" records.
 */
#include "particles/QX_StatBaseFXCtrl.h"

#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/PictureSize.h"

namespace gk {

QX_StatBaseFXCtrl::QX_StatBaseFXCtrl()
    : centre(Vector3{static_cast<float>(PictureWidth()) * 0.5f, static_cast<float>(PictureHeight()) * 0.5f,
                     0}) {}
QX_StatBaseFXCtrl::QX_StatBaseFXCtrl(const QX_StatBaseFXCtrl& other) = default;
QX_StatBaseFXCtrl::~QX_StatBaseFXCtrl() = default;

std::unique_ptr<QX_ABObj> QX_StatBaseFXCtrl::CreateRenderObject() {
  FileVersion1Textures();
  std::unique_ptr<QX_ABObj_Constructor> copy = Clone();
  auto* system = dynamic_cast<QX_FXParticleSystemCtrl*>(copy.get());
  // A clone that is not a QX_FXParticleSystemCtrl yields no render object, and copy frees it on
  // return.
  if (!system) return nullptr;
  // Ownership moves from copy to the new pointer; releasing first keeps the clone from being
  // deleted twice.
  copy.release();
  return std::make_unique<QX_FXObj>(std::unique_ptr<QX_FXParticleSystemCtrl>(system));
}

void QX_StatBaseFXCtrl::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "Centre", centre);
  // Version-1 records have no sprite sizes, so reading one leaves SpriteHeight and SpriteWidth as
  // they were.
  if (version > 1) {
    TransferValue(io, "SpriteHeight", spriteHeight);
    TransferValue(io, "SpriteWidth", spriteWidth);
  }
  TransferRecord(io, "base", u"QX_BaseFXCtrl", baseFXVersion_, [&](uint32_t) { TransferFXRecord(io); });
}

void QX_StatBaseFXCtrl::TransferStatBaseRecord(FieldIO& io) {
  // The qualified call runs this class's body even for a derived kind, whose own TransferBody
  // wraps this record.
  TransferRecord(io, "base", u"QX_StatBaseFXCtrl", statBaseVersion_,
                 [&](uint32_t v) { QX_StatBaseFXCtrl::TransferBody(io, v); });
}

}  // namespace gk
