#pragma once
// The clock: a face with an hour and a minute hand that show the local time of the machine (the TZ
// setting honoured). The minute hand moves with the seconds.
#include <array>
#include <ctime>
#include <functional>
#include <memory>

#include "objects3d/QX_3D_Obj_Ctrl.h"
#include "params/MediaGeometry.h"

namespace gk {

// Where the clocks read the time: the current calendar time unless a test or a render of fixed frames
// sets its own. Null restores the system clock.
void SetClockTimeSource(std::function<std::time_t()> source);
// Hours, minutes and seconds of the source's time in the local time zone.
struct LocalClockTime {
  int hours = 0, minutes = 0, seconds = 0;
};
LocalClockTime ReadLocalClock();

// Hand angles in degrees, clockwise from twelve: hour (h mod 12 + m / 60) × 30, minute (m + s / 60) × 6.
float HourHandAngle(const LocalClockTime& t);
float MinuteHandAngle(const LocalClockTime& t);

class QX_ClockConstructor;

// The face: scaled by Size and placed on the clock's centre.
class AC_Static : public QX_AnimationBase {
 public:
  // Fits ClockRect to Size around the centre, and keeps it so.
  explicit AC_Static(QX_ClockConstructor& owner);
  ~AC_Static() override;

  // SizeMatrix × Local × CentreMatrix.
  Matrix Animate(QX_Frame& frame) override;

  QX_ClockConstructor& Owner;
  Matrix SizeMatrix;
  Matrix CentreMatrix;

 private:
  void OnSize(uint32_t size);
  void OnRect();
  void FitRect(uint32_t size);

  std::unique_ptr<QX_FunLightCtrl<uint32_t, AC_Static>> sizeListener_;
  std::array<std::unique_ptr<QX_FunLightCtrl2<AC_Static>>, 2> rectListeners_;
};

// A hand turned to the local time.
class AC_ClockArrow : public QX_AnimationBase {
 public:
  explicit AC_ClockArrow(bool hourHand) : IsHourHand(hourHand) {}
  // Local × RotationY(angle).
  Matrix Animate(QX_Frame& frame) override;

  bool IsHourHand;
};

class QX_ClockConstructor : public QX_3D_Obj_Ctrl {
 public:
  // Face ("common_res.dll", 70) with the picture ("common_res.dll", 71), hands with
  // ("common_res.dll", 72), Size 400, centred on the picture.
  QX_ClockConstructor();
  ~QX_ClockConstructor() override;

  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  // List 0: the faces; list 1: the hands; both alpha-blended.
  void BuildMeshLists(std::vector<MeshList>& lists) override;
  // A face frame with the hour and the minute hand as children.
  std::unique_ptr<QX_Frame> MakeInstance() override;
  int32_t ObjectKind() const override { return 1; }
  // ClockRect's corners, (left, bottom), (left, top), (right, bottom), (right, top).
  void BoundsQuad(std::array<Vector3, 4>& out) const override;
  bool HitTest(float x, float y) const override;

  const char16_t* ClassName() const override { return u"QX_ClockConstructor"; }
  // ClockRect (six int32), file link HandImage, then the "QX_3D_Obj_Ctrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // left, right, top, bottom: the clock's square in pixels; centreX, centreY: its centre.
  MediaRectangle clockRect;
  QX_ImageFileLink handImage{u"common_res.dll", 72};

 protected:
  QX_ClockConstructor(const QX_ClockConstructor& other);

 private:
  void OnImage();

  std::vector<MeshList>* boundLists_ = nullptr;  // the lists of the render object this one made
  std::unique_ptr<QX_FunLightCtrl2<QX_ClockConstructor>> imageListener_;
};

}  // namespace gk
