#pragma once
// The base of the effects driven by a direction and a distance (falling water, moves, clouds).
#include "effects/QX_FX_Constructor.h"

namespace gk {

class QX_DirectionBased : public QX_FX_Constructor {
 public:
  QX_DirectionBased();
  QX_DirectionBased(const QX_DirectionBased& other);

  const char16_t* ClassName() const override { return u"QX_DirectionBased"; }
  // uint32 Distance, uint32 Angle; the "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Scale and offset set by the subclass.
  UINTSclaleTo<float> Distance{0, 1.0f, 0.0f};
  MediaParamT<uint32_t> Angle{0};
  // (cos Angle°, −sin Angle°): the x axis turned by 360° − Angle.
  float Direction[2] = {1, 0};

 protected:
  // A subclass writes its own fields, then the complete "QX_DirectionBased" record through this.
  void TransferDirectionRecord(FieldIO& io);
  uint32_t directionRecordVersion = 1;

 private:
  void UpdateDirection();
  QX_FunLightCtrl2<QX_DirectionBased> angleListener_{Angle, &QX_DirectionBased::UpdateDirection, *this};
};

}  // namespace gk
