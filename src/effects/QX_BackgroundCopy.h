#pragma once
// A shifted copy of the picture over it; a shift of a whole picture shows it mirrored.
#include "effects/QX_FX_Constructor.h"

namespace gk {

class QX_BackgroundCopy : public QX_FX_Constructor {
 public:
  QX_BackgroundCopy();
  QX_BackgroundCopy(const QX_BackgroundCopy& other) = default;

  const char16_t* ClassName() const override { return u"QX_BackgroundCopy"; }
  // Region (six int32), int32 ShiftYOne, int32 ShiftXOne; the "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::make_unique<QX_BackgroundCopy>(*this);
  }
  // "offset": the region's shift (its fifth and sixth values, in picture pixels) as fractions of the
  // picture, plus a whole picture along each axis whose ShiftOne is set.
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;

  MediaRectangle Region;
  MediaParamT<int32_t> ShiftYOne{0};
  MediaParamT<int32_t> ShiftXOne{0};
};

}  // namespace gk
