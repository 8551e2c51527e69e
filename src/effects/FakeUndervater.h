#pragma once
// A background scene that shows the whole finished slide as if seen under water: it always captures
// the scene (picture and objects) and draws the capture over the picture through its underwater
// effect at the end of the frame.
#include "effects/QX_UnderwaterFX.h"
#include "scene/QX_2D_Light.h"

namespace gk {

class FakeUndervater : public QX_2D_Light {
 public:
  FakeUndervater() { recordVersion = 2; }

  const char16_t* ClassName() const override { return u"FakeUndervater"; }
  // Version 2: the complete "QX_UnderwaterFX" record; version 1: uint32, twice the underwater speed.
  // Then the "QX_2D_Light" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The picture and bars, then the underwater effect (no mask: it acts everywhere).
  void Prepare() override;
  // The camera, then the underwater clock.
  void Advance(float t) override;
  bool NeedsSceneTexture() const override { return true; }
  // Ends the capture and draws it through the underwater effect; flag 0 also draws the bars.
  void DrawBorders(int flag) override;

  QX_UnderwaterFX Underwater;

 private:
  uint32_t version1Speed_ = 0;  // the value a version-1 record stored, written back as it was
};

}  // namespace gk
