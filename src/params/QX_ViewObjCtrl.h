#pragma once
// A constructor placed on the slide: its rectangle (in pixels and as fractions of the picture), its
// animation speed and the per-frame clocks its render object steps.
#include <array>
#include <memory>

#include "params/MediaGeometry.h"
#include "params/MediaParam.h"
#include "params/QX_ABObj_Constructor.h"
#include "platform/math/Matrix.h"

namespace gk {

class QX_ViewObjCtrl : public QX_ABObj_Constructor {
 public:
  // The rectangle is set from the relative bounds (the whole picture) and kept in step with them.
  QX_ViewObjCtrl();
  ~QX_ViewObjCtrl() override;

  // The rectangle's corners in pixels, from the relative bounds times the picture size, in the order
  // (left, bottom), (left, top), (right, bottom), (right, top); z is 0.
  virtual void BoundsQuad(std::array<Vector3, 4>& out) const;
  virtual bool HitTest(float x, float y) const { return false; }
  // Also sets the four clocks to 0.
  void Restart() override;

  // Once per frame, before the object moves its particles: with step = |t - LastTime|,
  // RawStep = min(step, 0.1), FrameStep = min(step, 0.2) * SpeedPercent * 0.02, AnimTime += FrameStep.
  // At the default 50 % the animation runs at the frame clock's rate.
  void AdvanceClocks(float t);

  const char16_t* ClassName() const override { return u"QX_ViewObjCtrl"; }
  // Rect as six int32 (no listener runs), RelLeft, RelRight, RelTop, RelBottom, bool Flag, from version
  // 2 on uint32 SpeedPercent, then the "QX_ABObj_Constructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaRectangle rect;
  MediaParamT<uint32_t> speedPercent{50};
  bool flag = false;  // stored and copied only
  float relLeft = 0;
  float relRight = 1;
  float relTop = 0;
  float relBottom = 1;
  float frameStep = 0;
  float animTime = 0;
  float rawStep = 0;
  float lastTime = 0;

 protected:
  // Takes the relative bounds, Flag and SpeedPercent; the rectangle is made again from the bounds.
  QX_ViewObjCtrl(const QX_ViewObjCtrl& other);

 private:
  using RectListener = QX_FunLightCtrl<int32_t, QX_ViewObjCtrl>;

  // Sets the rectangle from the relative bounds, then registers the four listeners and runs each once.
  void AttachRect();
  void SetRelLeft(int32_t pixels);
  void SetRelRight(int32_t pixels);
  void SetRelTop(int32_t pixels);
  void SetRelBottom(int32_t pixels);

  uint32_t constructorVersion_ = 2;
  std::array<std::unique_ptr<RectListener>, 4> rectListeners_;
};

}  // namespace gk
