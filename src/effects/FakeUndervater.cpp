/*
 * Provides a background scene that runs its underwater effect over the captured slide.
 * Serialization takes either the full effect record or a legacy doubled speed, and always ends
 * with the base record. Prepare, Advance and DrawBorders each call the base class first and then
 * the effect; DrawBorders closes the capture before rendering.
 */
#include "effects/FakeUndervater.h"

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"

namespace gk {

void FakeUndervater::TransferBody(FieldIO& io, uint32_t version) {
  if (version > 1) {
    TransferItem(io, "Underwater", Underwater);
  } else {
    // When writing, the value read is kept unless the speed changed, so a stored 7 (read as speed
    // 3) is written back as 7 instead of 6.
    if (!io.Reading() && version1Speed_ / 2 != Underwater.Speed.value)
      version1Speed_ = Underwater.Speed.value * 2;
    io.UInt("Speed", version1Speed_);
    if (io.Reading()) Underwater.Speed.SetValue(version1Speed_ / 2);
  }
  TransferBaseRecord(io);
}

void FakeUndervater::Prepare() {
  QX_2D_Light::Prepare();
  Underwater.SetMaskMissing(false);
  Underwater.LoadEffect(nullptr);
}

void FakeUndervater::Advance(float t) {
  QX_2D_Light::Advance(t);
  Underwater.Advance(t);
}

void FakeUndervater::DrawBorders(int flag) {
  CaptureTargets& pair = EndSceneCapture(false);
  // Without capture targets (a device that could not make them) the slide went straight to the screen.
  if (pair.current) {
    // SceneTexture is set to the capture before Render, which receives this object.
    SceneTexture = pair.current;
    Underwater.Render(*this);
  }
  // The bars are drawn after the effect, so they appear on top of it.
  if (flag == 0) QX_2D_Light::DrawBorders(0);
}

// The registered name matches ClassName.
GK_REGISTER_CLASS(QX_2D_Light, FakeUndervater, "FakeUndervater");

}  // namespace gk
