#pragma once
// Butterflies: a body with two flapping wings that flies about inside the object's rectangle, turning,
// climbing, gliding and flapping by small random decisions.
#include <memory>

#include "objects3d/QX_3D_Obj_Ctrl.h"
#include "params/UINTSclaleTo.h"

namespace gk {

// A value that moves toward a target at a rate (units per second of its owner's clock).
struct EasedValue {
  float Value = 0;
  float Target = 0;
  float Rate = 0;

  // A rate of 0 keeps the current one; the sign follows the direction to the target.
  void SetTarget(float target, float rate);
  // Moves by dt × Rate without passing the target.
  void MoveToward(float dt);
};

class QX_ButterflyConstructor;

// One wing: its hinge rotation and which side is culled first.
class AC_ButterflyWing : public QX_AnimationBase {
 public:
  // World := Local × WingMatrix; the frame's CullFlag := flag.
  Matrix Animate(QX_Frame& frame) override;

  Matrix WingMatrix;
  bool flag = true;
};

// The flight of one butterfly: course, climb, bank and airspeed eased toward targets, the wing beat,
// and the position in pixels.
class AC_Butterfly : public QX_AnimationBase {
 public:
  // Position at a random point of the Owner's rectangle, a random course.
  explicit AC_Butterfly(QX_ButterflyConstructor& owner);
  ~AC_Butterfly() override;

  Matrix Animate(QX_Frame& frame) override;

  // Hands the wing animations over to the wing frames that will own them.
  std::unique_ptr<AC_ButterflyWing> TakeWing(int index);

  QX_ButterflyConstructor& Owner;
  AC_ButterflyWing* wings[2] = {nullptr, nullptr};
  float WingAngle = 0;
  float WingSpeed = 100;
  float WingUpper = 55;
  float WingLower = -55;
  Vector3 Position;
  EasedValue Climb{50, 50, 250};
  EasedValue Course;
  EasedValue Bank{0, 0, 50};
  EasedValue Airspeed{50, 50, 350};
  Matrix TiltMatrix;
  Matrix MirrorMatrix;
  Matrix SizeMatrix;
  int32_t FlightState = 0;  // 0 flapping, 1 gliding
  int32_t WantedState = 0;
  float LastDecision = 0;

 private:
  void SetSize(uint32_t size);

  std::unique_ptr<AC_ButterflyWing> ownedWings_[2];
  std::unique_ptr<QX_FunLightCtrl<uint32_t, AC_Butterfly>> sizeListener_;
};

class QX_ButterflyConstructor : public QX_3D_Obj_Ctrl {
 public:
  // Wing mesh ("common_res.dll", 69), Size 100, Flag set; body ("common_res.dll", 68) with the
  // texture ("common_res.dll", 6).
  QX_ButterflyConstructor();

  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  // List 0: the body; list 1: the wings, alpha-blended.
  void BuildMeshLists(std::vector<MeshList>& lists) override;
  // A root frame flown by an AC_Butterfly, with the two wing frames as children.
  std::unique_ptr<QX_Frame> MakeInstance() override;

  const char16_t* ClassName() const override { return u"QX_ButterflyConstructor"; }
  // File links BodyImage and BodyMesh, two uint32 scaled values, from version 2 on float32 WingScale,
  // then the "QX_3D_Obj_Ctrl" record. A version-1 record keeps WingScale 1.
  void TransferBody(FieldIO& io, uint32_t version) override;

  QX_ImageFileLink bodyImage{u"common_res.dll", 6};
  QX_MeshFile bodyMesh{u"common_res.dll", 68};
  UINTSclaleTo<float> scaledA{50};  // stored and copied only
  UINTSclaleTo<float> scaledB{50};
  float wingScale = 1.0f;

 protected:
  QX_ButterflyConstructor(const QX_ButterflyConstructor& other) = default;
};

}  // namespace gk
