#pragma once
// The base of the effects about a centre point (swelling, radial waves, rotation, bending).
#include "effects/QX_FX_Constructor.h"

namespace gk {

class QX_CentralBased : public QX_FX_Constructor {
 public:
  // The centre starts in the middle of the picture of the current scene.
  QX_CentralBased();
  QX_CentralBased(const QX_CentralBased& other) = default;

  const char16_t* ClassName() const override { return u"QX_CentralBased"; }
  // float32 CenterX, CenterY, CenterZ; the "QX_FX_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The centre as fractions of the picture (SceneMetrics' picture size; 0 without a picture).
  std::array<float, 2> CenterOnPicture() const;

  // Picture pixels; z is stored and not used.
  MediaParamT<Vector3> Center;

 protected:
  // A subclass writes its own fields, then the complete "QX_CentralBased" record through this.
  void TransferCentralRecord(FieldIO& io);
  uint32_t centralRecordVersion = 1;
};

}  // namespace gk
