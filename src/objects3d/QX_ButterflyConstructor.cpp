/*
 * Flies each butterfly instance. AC_Butterfly on the root frame eases its course, climb, bank and
 * airspeed toward targets, beats the wings and moves the body. It passes each wing's hinge
 * rotation to the two AC_ButterflyWing animations it made and handed to the wing frames. The
 * flight reads the owner's frameStep and animTime, and takes its rectangle from relLeft to
 * relBottom as fractions of the picture. Leaving the rectangle sets new climb or course targets,
 * and every 0.25 of owner time a random decision may change them. QX_ButterflyConstructor binds
 * the body and wing meshes and builds the frame trees.
 */
#include "objects3d/QX_ButterflyConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "objects3d/MeshResources.h"
#include "params/ParamIO.h"
#include "params/PictureSize.h"
#include "params/Random.h"
#include "platform/math/Angle.h"

namespace gk {

void EasedValue::SetTarget(float target, float rate) {
  // Example: with Value 10 and Rate 50, SetTarget(0, 0) keeps the magnitude 50 and makes it -50.
  if (rate != 0) Rate = rate;
  Target = target;
  Rate = Target > Value ? std::fabs(Rate) : -std::fabs(Rate);
}

void EasedValue::MoveToward(float dt) {
  if (Value == Target) return;
  Value = Value + dt * Rate;
  // Value 0, target 25, Rate 50 and dt 0.6 would reach 30; the value stops at 25.
  if (Rate > 0 && Value > Target) Value = Target;
  if (Rate < 0 && Value < Target) Value = Target;
}

Matrix AC_ButterflyWing::Animate(QX_Frame& frame) {
  frame.CullFlag = flag;
  return frame.Local * WingMatrix;
}

AC_Butterfly::AC_Butterfly(QX_ButterflyConstructor& owner)
    : Owner(owner), TiltMatrix(MatrixRotationX(0.17453294f)), MirrorMatrix(MatrixScaling(-1, 1, 1)) {
  for (int i = 0; i < 2; ++i) {
    ownedWings_[i] = std::make_unique<AC_ButterflyWing>();
    // These raw pointers stay valid after TakeWing passes ownership to the wing frames, so Animate
    // keeps driving the wings.
    wings[i] = ownedWings_[i].get();
  }
  const auto w = static_cast<float>(PictureWidth()), h = static_cast<float>(PictureHeight());
  Position.x = RandomRange(owner.relLeft * w, owner.relRight * w);
  Position.y = RandomRange(owner.relTop * h, owner.relBottom * h);
  Position.z = 0;
  Course.Value = Course.Target = RandomUnit() * 360.0f;
  Course.Rate = 350;
  sizeListener_ =
      std::make_unique<QX_FunLightCtrl<uint32_t, AC_Butterfly>>(owner.size, &AC_Butterfly::SetSize, *this);
  // Apply sets SizeMatrix from the current Size at once.
  sizeListener_->Apply();
}

AC_Butterfly::~AC_Butterfly() = default;

void AC_Butterfly::SetSize(uint32_t size) {
  // Size 100 draws the mesh at its own scale; 50 halves it.
  const float s = static_cast<float>(size) / 100.0f;
  SizeMatrix = MatrixScaling(s, s, s);
}

std::unique_ptr<AC_ButterflyWing> AC_Butterfly::TakeWing(int index) {
  return std::move(ownedWings_[index]);
}

Matrix AC_Butterfly::Animate(QX_Frame& frame) {
  const float dt = Owner.frameStep;
  const float T = Owner.animTime;

  // The body's attitude: course, pitch at low airspeed, tilt and bank.
  Matrix W = frame.Local;
  const Matrix C = MatrixRotationY(Radians(Course.Value));
  W = C * W;
  const float e = Course.Value - Course.Target;
  // While the course is more than 5 degrees from its target the body banks 25 degrees one way or
  // the other. Once Bank arrives, it is sent back to 0.
  if (e < -5)
    Bank.SetTarget(25, 0);
  else if (e > 5)
    Bank.SetTarget(-25, 0);
  // Slow flight raises the nose: airspeed 40 gives (1 - 0.4) x 15 = 9 degrees. At 100 and above
  // there is no raise.
  if (Airspeed.Value < 100) W = MatrixRotationX(Radians((1 - Airspeed.Value / 100) * 15)) * W;
  W = TiltMatrix * W;
  W = MatrixRotationZ(Radians(Bank.Value)) * W;
  if (Bank.Value == Bank.Target) Bank.SetTarget(0, 0);

  // The wing beat; the body rises and falls with the wings.
  WingAngle = WingAngle + dt * 7 * WingSpeed;
  if (WingAngle > WingUpper) WingSpeed = -160;
  if (WingAngle < WingLower) WingSpeed = 100;
  // The body drops 3 pixels for each 45 degrees of wing lift and rises as the wings go down.
  W = MatrixTranslation(0, WingAngle * -3 / 45, 0) * W;
  const Matrix R = MatrixRotationZ(Radians(WingAngle));
  wings[0]->WingMatrix = R;
  wings[0]->flag = WingAngle > 0;
  // The second wing is the first one mirrored in x. Wing 0's flag is set while the angle is
  // positive, and wing 1's while it is negative.
  wings[1]->WingMatrix = R * MirrorMatrix;
  wings[1]->flag = WingAngle < 0;

  // Flight: the course turns the airspeed in the x-z plane; only x and the climb move the butterfly
  // on the picture.
  Vector3 v = Vec3TransformNormal(Vector3{Airspeed.Value, 0, 0}, C);
  v.y = Climb.Value;
  Position.x += v.x * dt;
  Position.y += v.y * dt;
  Position.z = 0;
  W = W * MatrixTranslation(Position.x, Position.y, Position.z);

  // The eased values move after the matrix is built, so this step's changes show on the next one.
  Climb.MoveToward(dt);
  Bank.MoveToward(dt);
  Course.MoveToward(dt);
  Airspeed.MoveToward(dt);

  // Back into the rectangle.
  const auto pw = static_cast<float>(PictureWidth()), ph = static_cast<float>(PictureHeight());
  const float left = Owner.relLeft * pw, right = Owner.relRight * pw;
  const float top = Owner.relTop * ph, bottom = Owner.relBottom * ph;
  // Climb moves y by Climb units per second. Above the rectangle it heads for +100 and a glide is
  // wanted; below it, it heads for -190 with flapping.
  if (top > Position.y) {
    WantedState = 1;
    Climb.SetTarget(100, 0);
  } else if (bottom < Position.y) {
    WantedState = 0;
    Climb.SetTarget(-190, 0);
  }
  // Left of the rectangle the course goes to 0 (airspeed along +x), and right of it to -180; both
  // sides set airspeed 300.
  if (left > Position.x) {
    Course.SetTarget(0, 350);
    Airspeed.SetTarget(300, 0);
  } else if (right < Position.x) {
    Course.SetTarget(-180, 350);
    Airspeed.SetTarget(300, 0);
  }

  // Decisions, gliding and flapping. The flight outlives a restart of the Owner's clocks (a slide shown
  // again): a decision time from before the restart is taken as now, or no decision would be due until
  // the clock had caught up with it.
  if (T < LastDecision) LastDecision = T;
  if (WantedState == FlightState) {
    if (T - LastDecision > 0.25f) {
      // One of five outcomes. The two default values turn only while flapping and not already
      // turning, to a heading near 180 or near 0.
      switch (Rand15() % 5) {
        case 0:
          WantedState = 0;
          Climb.SetTarget(RandomRange(-190, 0), 0);
          break;
        case 1:
          WantedState = 1;
          Climb.SetTarget(RandomRange(100, 150), 0);
          break;
        case 2:
          WantedState = 0;
          Airspeed.SetTarget(RandomRange(-25, 300), 0);
          break;
        default:
          if (FlightState == 0 && Course.Value == Course.Target) {
            const int p = Rand15();
            const float rate = RandomRange(50, 350);
            if (p % 2 == 0)
              Course.SetTarget(RandomRange(155, 205), rate);
            else
              Course.SetTarget(RandomRange(-25, 25), rate);
          }
          break;
      }
      LastDecision = T;
    }
  } else if (WantedState == 1) {
    // A glide is wanted, so the wings may not rise above 0. Once they are below half of WingLower
    // (-27.5 by default), the beat slows to a hundredth, downward: -160 becomes -1.6.
    WingUpper = 0;
    if (WingAngle < WingLower * 0.5f) {
      FlightState = 1;
      WingSpeed = -std::fabs(WingSpeed) / 100;
    }
  } else if (WantedState == 0) {
    // Flapping is wanted: the upper limit returns to the mirror of the lower one, and the beat
    // takes a random speed, or 160 when the airspeed is low.
    FlightState = 0;
    WingUpper = -WingLower;
    WingSpeed = Airspeed.Value > 20 ? RandomRange(-160, Airspeed.Value / 3 - 50) : 160;
  }

  return SizeMatrix * W;
}

QX_ButterflyConstructor::QX_ButterflyConstructor() {
  // Version 2 is the first whose record carries WingScale.
  recordVersion = 2;
  mesh.key = {u"common_res.dll", 69};
  size.value = 100;
  flag = true;
}

std::unique_ptr<QX_ABObj_Constructor> QX_ButterflyConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_ButterflyConstructor(*this));
}

void QX_ButterflyConstructor::BuildMeshLists(std::vector<MeshList>& lists) {
  ResizeLists(lists);
  BindMeshList(lists[0], bodyImage, bodyMesh);
  BindMeshList(lists[1], image, mesh);
  // A butterfly without a wing picture still shows its wings, in the colours of a common one.
  if (!lists[1].MeshTexture) lists[1].MeshTexture = DefaultWingTexture();
  lists[1].AlphaBlend = true;
}

std::unique_ptr<QX_Frame> QX_ButterflyConstructor::MakeInstance() {
  auto root = std::make_unique<QX_Frame>();
  // The body is drawn at half size and turned a quarter turn about y.
  root->Local = MatrixScaling(0.5f, 0.5f, 0.5f) * MatrixRotationY(kPi / 2);
  auto flight = std::make_unique<AC_Butterfly>(*this);
  for (int i = 0; i < 2; ++i) {
    auto wing = std::make_unique<QX_Frame>();
    wing->Local = MatrixScaling(wingScale, wingScale, wingScale);
    // The wings must be taken before flight moves into the root. Each wing frame then owns its
    // animation, while flight keeps pointers to both.
    wing->Animation = flight->TakeWing(i);
    root->Children.push_back(std::move(wing));
  }
  root->Animation = std::move(flight);
  return root;
}

void QX_ButterflyConstructor::TransferBody(FieldIO& io, uint32_t version) {
  bodyImage.Transfer(io, "BodyImage");
  bodyMesh.Transfer(io, "BodyMesh");
  TransferSetValue(io, "ScaledA", scaledA);
  TransferSetValue(io, "ScaledB", scaledB);
  if (version > 1) io.Float("WingScale", wingScale);
  TransferBaseRecord(io);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_ButterflyConstructor, "QX_ButterflyConstructor");

}  // namespace gk
