/*
 * Shows an analogue clock of the local wall time. The root frame draws the face with image and
 * mesh, and two child frames draw the hands with handImage on the same mesh. AC_Static scales and
 * places the root from Size and the rectangle centre, and uses listeners to keep the rectangle's
 * sides fitted to them. AC_ClockArrow turns each hand to the current time on every update. The
 * time comes from std::time unless SetClockTimeSource has installed another source.
 */
#include "objects3d/QX_ClockConstructor.h"

#include <algorithm>
#include <cstdint>

#include "document/ClassRegistry.h"
#include "objects3d/MeshResources.h"
#include "params/ParamIO.h"
#include "params/PictureSize.h"
#include "platform/math/Angle.h"

namespace gk {
namespace {

std::function<std::time_t()>& TimeSource() {
  // Empty until SetClockTimeSource installs a source; until then ReadLocalClock uses std::time.
  static std::function<std::time_t()> source;
  return source;
}

}  // namespace

void SetClockTimeSource(std::function<std::time_t()> source) {
  TimeSource() = std::move(source);
}

LocalClockTime ReadLocalClock() {
  const std::time_t now = TimeSource() ? TimeSource()() : std::time(nullptr);
  std::tm local{};
  LocalClockTime t;
  // If the conversion fails, the default LocalClockTime is returned.
  if (!localtime_r(&now, &local)) return t;
  t.hours = local.tm_hour;
  t.minutes = local.tm_min;
  t.seconds = local.tm_sec;
  return t;
}

float HourHandAngle(const LocalClockTime& t) {
  // 30 degrees an hour: 15:30 gives (3 + 0.5) x 30 = 105.
  return (static_cast<float>(t.hours % 12) + static_cast<float>(t.minutes) / 60.0f) * 30.0f;
}

float MinuteHandAngle(const LocalClockTime& t) {
  // 6 degrees a minute: 30 minutes 30 seconds gives 183.
  return (static_cast<float>(t.minutes) + static_cast<float>(t.seconds) / 60.0f) * 6.0f;
}

AC_Static::AC_Static(QX_ClockConstructor& owner) : Owner(owner) {
  sizeListener_ =
      std::make_unique<QX_FunLightCtrl<uint32_t, AC_Static>>(owner.size, &AC_Static::OnSize, *this);
  // Apply runs OnSize now, so the rectangle's sides already fit Size and the centre.
  sizeListener_->Apply();
  // Moving either centre coordinate refits the sides and moves the clock.
  rectListeners_ = {
      std::make_unique<QX_FunLightCtrl2<AC_Static>>(owner.clockRect.centreX, &AC_Static::OnRect, *this),
      std::make_unique<QX_FunLightCtrl2<AC_Static>>(owner.clockRect.centreY, &AC_Static::OnRect, *this)};
  const MediaRectangle& r = owner.clockRect;
  CentreMatrix =
      MatrixTranslation(static_cast<float>(r.centreX.value), static_cast<float>(r.centreY.value), 0);
  const auto s = static_cast<float>(owner.size.value);
  SizeMatrix = MatrixScaling(s, s, s);
}

AC_Static::~AC_Static() = default;

void AC_Static::FitRect(uint32_t size) {
  MediaRectangle& r = Owner.clockRect;
  // In 64 bits, then held to the int32 range: a stored size or centre can be any number.
  const int64_t h = size / 2;
  auto side = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  r.left.SetValue(side(int64_t{r.centreX.value} - h));
  r.right.SetValue(side(int64_t{r.centreX.value} + h));
  r.top.SetValue(side(int64_t{r.centreY.value} - h));
  r.bottom.SetValue(side(int64_t{r.centreY.value} + h));
}

void AC_Static::OnSize(uint32_t size) {
  FitRect(size);
  const auto s = static_cast<float>(size);
  SizeMatrix = MatrixScaling(s, s, s);
}

void AC_Static::OnRect() {
  FitRect(Owner.size.value);
  const MediaRectangle& r = Owner.clockRect;
  CentreMatrix =
      MatrixTranslation(static_cast<float>(r.centreX.value), static_cast<float>(r.centreY.value), 0);
}

Matrix AC_Static::Animate(QX_Frame& frame) {
  // Scaled by Size, then by the frame's Local, then moved to the centre.
  return SizeMatrix * frame.Local * CentreMatrix;
}

Matrix AC_ClockArrow::Animate(QX_Frame& frame) {
  // Read from the wall clock at each update, not from the time passed to Advance.
  const LocalClockTime t = ReadLocalClock();
  const float angle = IsHourHand ? HourHandAngle(t) : MinuteHandAngle(t);
  return frame.Local * MatrixRotationY(Radians(angle));
}

QX_ClockConstructor::QX_ClockConstructor() {
  recordVersion = 1;
  image.key = {u"common_res.dll", 71};
  mesh.key = {u"common_res.dll", 70};
  size.value = 400;
  // A new clock sits at the centre of the picture.
  clockRect.centreX.value = static_cast<int32_t>(PictureWidth() / 2);
  clockRect.centreY.value = static_cast<int32_t>(PictureHeight() / 2);
  imageListener_ =
      std::make_unique<QX_FunLightCtrl2<QX_ClockConstructor>>(image, &QX_ClockConstructor::OnImage, *this);
}

QX_ClockConstructor::QX_ClockConstructor(const QX_ClockConstructor& other)
    : QX_3D_Obj_Ctrl(other), handImage(other.handImage) {
  // The values are assigned directly rather than through SetValue.
  clockRect.left.value = other.clockRect.left.value;
  clockRect.right.value = other.clockRect.right.value;
  clockRect.top.value = other.clockRect.top.value;
  clockRect.bottom.value = other.clockRect.bottom.value;
  clockRect.centreX.value = other.clockRect.centreX.value;
  clockRect.centreY.value = other.clockRect.centreY.value;
  // The copy gets its own listener, bound to its own image.
  imageListener_ =
      std::make_unique<QX_FunLightCtrl2<QX_ClockConstructor>>(image, &QX_ClockConstructor::OnImage, *this);
}

QX_ClockConstructor::~QX_ClockConstructor() = default;

std::unique_ptr<QX_ABObj_Constructor> QX_ClockConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_ClockConstructor(*this));
}

void QX_ClockConstructor::OnImage() {
  // Does nothing until BuildMeshLists has recorded the lists; after that it binds the face to the
  // new image.
  if (boundLists_ && !boundLists_->empty()) BindMeshList((*boundLists_)[0], image, mesh);
}

void QX_ClockConstructor::BuildMeshLists(std::vector<MeshList>& lists) {
  ResizeLists(lists);
  BindMeshList(lists[0], image, mesh);
  BindMeshList(lists[1], handImage, mesh);
  lists[0].AlphaBlend = true;
  lists[1].AlphaBlend = true;
  // Kept so that OnImage can rebind list 0 later; it points at the vector BuildMeshLists was
  // given.
  boundLists_ = &lists;
}

std::unique_ptr<QX_Frame> QX_ClockConstructor::MakeInstance() {
  auto root = std::make_unique<QX_Frame>();
  // The root shrinks the mesh a hundredfold and tips it a quarter turn about x. AC_Static then
  // scales it by Size, so Size 400 draws it at 4 times the mesh.
  root->Local = MatrixScaling(0.01f, 0.01f, 0.01f) * MatrixRotationX(kPi / 2);
  root->Animation = std::make_unique<AC_Static>(*this);
  // The hands are the face's square squeezed into bars that reach from just behind the centre: the hour
  // hand short and broad, the minute hand long and slender, so they are told apart at a glance.
  auto hour = std::make_unique<QX_Frame>();
  // Shifted 9 along z after scaling; the minute hand is shifted 17.
  hour->Local = MatrixScaling(0.055f, 1, 0.28f) * MatrixTranslation(0, 0, 9);
  hour->Animation = std::make_unique<AC_ClockArrow>(true);
  auto minute = std::make_unique<QX_Frame>();
  minute->Local = MatrixScaling(0.022f, 1, 0.44f) * MatrixTranslation(0, 0, 17);
  minute->Animation = std::make_unique<AC_ClockArrow>(false);
  // Both hands are children, so AssignInstances files them in list 1, which draws with handImage.
  root->Children.push_back(std::move(hour));
  root->Children.push_back(std::move(minute));
  return root;
}

void QX_ClockConstructor::BoundsQuad(std::array<Vector3, 4>& out) const {
  const auto l = static_cast<float>(clockRect.left.value), r = static_cast<float>(clockRect.right.value);
  const auto t = static_cast<float>(clockRect.top.value), b = static_cast<float>(clockRect.bottom.value);
  out = {Vector3{l, b, 0}, Vector3{l, t, 0}, Vector3{r, b, 0}, Vector3{r, t, 0}};
}

bool QX_ClockConstructor::HitTest(float x, float y) const {
  // Points on the edges count as inside.
  return static_cast<float>(clockRect.left.value) <= x && x <= static_cast<float>(clockRect.right.value) &&
         static_cast<float>(clockRect.top.value) <= y && y <= static_cast<float>(clockRect.bottom.value);
}

void QX_ClockConstructor::TransferBody(FieldIO& io, uint32_t) {
  clockRect.Transfer(io, "ClockRect");
  handImage.Transfer(io, "HandImage");
  // The clock's own fields come first, then the shared record.
  TransferBaseRecord(io);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_ClockConstructor, "QX_ClockConstructor");

}  // namespace gk
