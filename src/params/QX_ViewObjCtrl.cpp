/*
 * Keeps an object's placement in two forms, fractions of the current picture size and a pixel
 * rectangle. Four listeners that AttachRect registers on the rectangle's edges tie the two
 * together. Each frame, AdvanceClocks turns slide time into clamped steps and an animation time,
 * and Restart zeroes them.
 */
#include "params/QX_ViewObjCtrl.h"

#include <algorithm>
#include <cmath>

#include "params/ParamIO.h"
#include "params/PictureSize.h"
#include "params/Truncate.h"

namespace gk {

QX_ViewObjCtrl::QX_ViewObjCtrl() {
  recordVersion = 2;
  AttachRect();
}

QX_ViewObjCtrl::QX_ViewObjCtrl(const QX_ViewObjCtrl& other)
    : QX_ABObj_Constructor(other),
      speedPercent(other.speedPercent),
      flag(other.flag),
      relLeft(other.relLeft),
      relRight(other.relRight),
      relTop(other.relTop),
      relBottom(other.relBottom),
      constructorVersion_(other.constructorVersion_) {
  // The rectangle and listeners are rebuilt rather than copied, because the source's listeners are
  // bound to the source object. The clocks start at 0.
  AttachRect();
}

QX_ViewObjCtrl::~QX_ViewObjCtrl() = default;

void QX_ViewObjCtrl::AttachRect() {
  auto width = static_cast<float>(PictureWidth());
  auto height = static_cast<float>(PictureHeight());
  // The listeners do not exist yet, so these SetValue calls reach no Set* method. Example: relLeft
  // 0.25 at width 1920 gives 480.
  rect.left.SetValue(TruncToInt32(relLeft * width));
  rect.right.SetValue(TruncToInt32(relRight * width));
  rect.top.SetValue(TruncToInt32(relTop * height));
  rect.bottom.SetValue(TruncToInt32(relBottom * height));
  rectListeners_ = {std::make_unique<RectListener>(rect.left, &QX_ViewObjCtrl::SetRelLeft, *this),
                    std::make_unique<RectListener>(rect.right, &QX_ViewObjCtrl::SetRelRight, *this),
                    std::make_unique<RectListener>(rect.top, &QX_ViewObjCtrl::SetRelTop, *this),
                    std::make_unique<RectListener>(rect.bottom, &QX_ViewObjCtrl::SetRelBottom, *this)};
  for (auto& listener : rectListeners_) listener->Apply();
}

void QX_ViewObjCtrl::SetRelLeft(int32_t pixels) {
  // Example: 480 pixels at width 1920 give 0.25, using the picture size current at the call.
  relLeft = static_cast<float>(pixels) / static_cast<float>(PictureWidth());
}
void QX_ViewObjCtrl::SetRelRight(int32_t pixels) {
  relRight = static_cast<float>(pixels) / static_cast<float>(PictureWidth());
}
void QX_ViewObjCtrl::SetRelTop(int32_t pixels) {
  relTop = static_cast<float>(pixels) / static_cast<float>(PictureHeight());
}
void QX_ViewObjCtrl::SetRelBottom(int32_t pixels) {
  relBottom = static_cast<float>(pixels) / static_cast<float>(PictureHeight());
}

void QX_ViewObjCtrl::BoundsQuad(std::array<Vector3, 4>& out) const {
  auto width = static_cast<float>(PictureWidth());
  auto height = static_cast<float>(PictureHeight());
  float left = relLeft * width;
  float right = relRight * width;
  float top = relTop * height;
  float bottom = relBottom * height;
  // Built from the fractions and the current picture size, not from the rectangle's stored pixels.
  out = {Vector3{left, bottom, 0}, Vector3{left, top, 0}, Vector3{right, bottom, 0}, Vector3{right, top, 0}};
}

void QX_ViewObjCtrl::Restart() {
  QX_ABObj_Constructor::Restart();
  frameStep = 0;
  animTime = 0;
  rawStep = 0;
  lastTime = 0;
}

void QX_ViewObjCtrl::AdvanceClocks(float t) {
  // The absolute value lets a backward jump in time still advance the clocks.
  float step = std::fabs(t - lastTime);
  rawStep = std::min(step, 0.1f);
  // Example: a 0.5 s jump at 50 % gives rawStep 0.1 and frameStep 0.2 * 50 * 0.02 = 0.2. At 100 %,
  // a 1/60 s frame gives frameStep 1/30.
  frameStep = std::min(step, 0.2f) * static_cast<float>(speedPercent.value) * 0.02f;
  animTime = animTime + frameStep;
  lastTime = t;
}

void QX_ViewObjCtrl::TransferBody(FieldIO& io, uint32_t version) {
  rect.Transfer(io, "Rect");
  io.Float("RelLeft", relLeft);
  io.Float("RelRight", relRight);
  io.Float("RelTop", relTop);
  io.Float("RelBottom", relBottom);
  io.Bool("Flag", flag);
  // A version-1 record leaves SpeedPercent at its current value, which is 50 for a new object.
  if (version > 1) TransferValue(io, "SpeedPercent", speedPercent);
  // The base-class fields come last, inside their own nested record.
  TransferRecord(io, "base", u"QX_ABObj_Constructor", constructorVersion_,
                 [&](uint32_t v) { QX_ABObj_Constructor::TransferBody(io, v); });
}

}  // namespace gk
