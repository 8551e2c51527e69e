/*
 * Drives the falling-leaf object: a constructor that stores the leaf mesh, the texture and the
 * drift settings, and a render object that makes one frame per leaf under a single mesh list and
 * draws them all, two-sided. Advance sets a module-wide leaf clock and then updates every leaf
 * frame. Each leaf's QX_LeafFallAnim reads that clock to take a drift step, wrap at the picture
 * edges and turn its spins. All leaves of one object share the LeafSettings held in the render
 * object's own copy of the constructor, so changes to that copy reach every leaf on its next step.
 */
#include "objects3d/QX_3D_in_2D_array.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/ClassRegistry.h"
#include "objects3d/MeshDraw.h"
#include "objects3d/MeshResources.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"
#include "params/PictureSize.h"
#include "params/Random.h"
#include "platform/math/Angle.h"
#include "scene/DeviceResources.h"

namespace gk {
namespace {

// Shared by every leaf object; only the latest Advance's time is held.
float leafClock = 0;

// Angles keep growing as a leaf turns; held to one turn so that they keep their precision.
void Turn(QX_LeafFallAnim::Spin& spin, float by) {
  // Example: angle 355 turned by rate 10 times 1 gives 365, held to 5. fmod keeps the sign, so
  // negative turns stay within minus one turn.
  spin.angle = std::fmod(spin.angle + spin.rate * by, 360.0f);
}

}  // namespace

float LeafClock() {
  return leafClock;
}
void SetLeafClock(float t) {
  leafClock = t;
}

void LeafSettings::SetLeafDirection(uint32_t angle) {
  leafDirection = angle;
  const Vector3 along =
      Vec3TransformNormal(Vector3{1, 0, 0}, MatrixRotationZ(Radians(static_cast<float>(angle))));
  const Vector3 across =
      Vec3TransformNormal(Vector3{1, 0, 0}, MatrixRotationZ(Radians(static_cast<float>(angle + 90u))));
  // The y parts are negated for a screen whose y grows downward: angle 90 gives driftAlong of
  // about (0, -1, 0), which moves up. The across vector is the same taken at angle + 90.
  driftAlong[0] = along.x, driftAlong[1] = -along.y, driftAlong[2] = along.z, driftAlong[3] = 0;
  driftAcross[0] = across.x, driftAcross[1] = -across.y, driftAcross[2] = across.z, driftAcross[3] = 0;
}

QX_SreamAnim::QX_SreamAnim(const LeafSettings& settings) : Settings(&settings) {
  const float x = RandomRange(0, static_cast<float>(PictureWidth()));
  const float y = RandomRange(0, static_cast<float>(PictureHeight()));
  SwayValue = RandomUnit() * 2 - 1;
  DriftMatrix = MatrixTranslation(x, y, 0);
  SwayChangedAt = 0;
  DriftFactor = RandomUnit() * 0.06f + 0.07f;
  DriftTime = 0;
  DriftStep = 0;
}

void QX_SreamAnim::DriftStepOnce() {
  const float L = LeafClock();
  const LeafSettings& s = *Settings;
  // The step is the clock's change since the last call, at most 0.2. A pause, or a clock that went
  // back, moves the leaf by at most one capped step; a first call at L = 3 gives 0.2.
  DriftStep = std::min(std::fabs(L - DriftTime), 0.2f);
  DriftTime = L;
  const float h = static_cast<float>(s.leafSize.value) * 0.5f;
  const float sway = static_cast<float>(s.leafSway.value) * 0.02f * SwayValue;
  const float dx = s.driftAlong[0] + sway * s.driftAcross[0];
  const float dy = s.driftAlong[1] + sway * s.driftAcross[1];
  // Speed 50, factor 0.1 and a step of 0.04 give V = 10 pixels along the swayed direction.
  const float V = static_cast<float>(s.leafSpeed.value) * DriftFactor * DriftStep * 50;
  const float vx = V * dx, vy = V * dy;

  const auto w = static_cast<float>(PictureWidth()), ph = static_cast<float>(PictureHeight());
  float& x = DriftMatrix.m[3][0];
  float& y = DriftMatrix.m[3][1];
  // A leaf wraps only once it has passed the half-size margin while still moving outward. It
  // re-enters beyond the opposite edge at a random place along it, and that step does not move it.
  // Vertical exits are checked first.
  if (vy > 0 && y > ph + h) {
    x = RandomRange(0, w);
    y = -h;
  } else if (vy < 0 && y < -h) {
    x = RandomRange(0, w);
    y = ph + h;
  } else if (vx > 0 && x > w + h) {
    x = -h;
    y = RandomRange(0, ph);
  } else if (vx < 0 && x < -h) {
    x = w + h;
    y = RandomRange(0, ph);
  } else {
    x += vx;
    y += vy;
  }

  // With LeafSwayRate 0 the quotient is infinite and the sway never changes.
  const float rate = static_cast<float>(s.leafSwayRate.value);
  const float interval = rate == 0 ? std::numeric_limits<float>::infinity() : 100.0f / rate;
  // Sway rate 10 gives an interval of 10. At speed 50 the sway is reconsidered once more than 2
  // seconds of leaf clock have passed, and even then it changes only on an odd Rand15.
  if ((L - SwayChangedAt) * static_cast<float>(s.leafSpeed.value) * 0.1f > interval) {
    SwayChangedAt = L;
    if (Rand15() % 2 == 1) SwayValue = RandomRange(-1, 1);
  }
}

Matrix QX_SreamAnim::Animate(QX_Frame& frame) {
  DriftStepOnce();
  return frame.World;
}

QX_LeafFallAnim::QX_LeafFallAnim(const LeafSettings& settings) : QX_SreamAnim(settings) {
  for (Spin* spin : {&SpinX, &SpinY, &SpinZ}) {
    const float s = Rand15() % 2 == 1 ? -1.0f : 1.0f;
    const float m = RandomUnit() * 3 + 7;
    // Each spin starts with its angle equal to its rate in degrees, with a random sign; the
    // magnitude is 7 plus three times RandomUnit.
    spin->rate = spin->angle = s * m;
  }
  for (Spin* spin : {&WobbleY, &WobbleX}) {
    // b is 0 or 1. With 0 the swing's rate and angle stay 0, so that leaf never swings about that
    // axis.
    const auto b = static_cast<float>(Rand15() % 2);
    const float s = Rand15() % 2 == 1 ? -1.0f : 1.0f;
    const float m = RandomUnit() * 4 + 3;
    spin->rate = spin->angle = b * s * m;
  }
}

Matrix QX_LeafFallAnim::Animate(QX_Frame& frame) {
  DriftStepOnce();
  const LeafSettings& st = *Settings;
  // Spin and swing amounts scale with the step: a step of 0.04 and LeafSpin 100 give 1.6, so each
  // spin turns by its rate times 1.6 degrees.
  const float spin = DriftStep * static_cast<float>(st.leafSpin.value) * 0.4f;
  const float swing = DriftStep * static_cast<float>(st.leafSway.value) * 0.4f;
  Turn(SpinX, spin);
  Turn(SpinY, spin);
  Turn(SpinZ, spin);
  Turn(WobbleY, swing);
  Turn(WobbleX, swing);
  // A mesh without extent gives no finite scale: the leaf is drawn at no size at all.
  const float radius = frame.sphere.radius;
  const float s =
      radius > 0 && std::isfinite(radius) ? static_cast<float>(st.leafSize.value) * 0.5f / radius : 0.0f;
  // Read left to right: the leaf is scaled and spun about the mesh centre (Local has moved it
  // there), pushed 50 along z, swung about the origin so that it moves on an arc, then placed at
  // its drift position.
  const Matrix M = MatrixScaling(s, s, s) * MatrixRotationX(Radians(SpinX.angle)) *
                   MatrixRotationZ(Radians(SpinZ.angle)) * MatrixRotationY(Radians(SpinY.angle)) *
                   MatrixTranslation(0, 0, 50) * MatrixRotationY(Radians(WobbleY.angle)) *
                   MatrixRotationX(Radians(WobbleX.angle)) * DriftMatrix;
  return frame.Local * M;
}

QX_3D_in_2D_array_Constructor::QX_3D_in_2D_array_Constructor() {
  recordVersion = 1;
}
QX_3D_in_2D_array_Constructor::~QX_3D_in_2D_array_Constructor() = default;

QX_3D_in_2D_array_Constructor::QX_3D_in_2D_array_Constructor(const QX_3D_in_2D_array_Constructor& other)
    : QX_ABObj_Constructor(other),
      renderObject(other.renderObject),
      meshRecord(other.meshRecord),
      imageRecord(other.imageRecord),
      count(other.count),
      leaf(other.leaf),
      leadingName_(other.leadingName_),
      hasLeadingName_(other.hasLeadingName_),
      baseVersion_(other.baseVersion_) {}

std::unique_ptr<QX_ABObj_Constructor> QX_3D_in_2D_array_Constructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_3D_in_2D_array_Constructor(*this));
}

std::unique_ptr<QX_ABObj> QX_3D_in_2D_array_Constructor::CreateRenderObject() {
  auto* copy = static_cast<QX_3D_in_2D_array_Constructor*>(Clone().release());
  // The render object owns its own copy, and its leaves point at that copy's LeafSettings.
  return std::make_unique<QX_3D_in_2D_array>(std::unique_ptr<QX_3D_in_2D_array_Constructor>(copy));
}

void QX_3D_in_2D_array_Constructor::TransferBody(FieldIO& io, uint32_t) {
  if (io.Reading()) {
    io.String("LeadingName", leadingName_);
    // The name read here is kept so it can be written back unchanged; the base record read after
    // it may still set name.
    hasLeadingName_ = true;
    name = leadingName_;
  } else {
    // Written back as it was read, or, for an object that was never read, as the current name.
    qx_string lead = hasLeadingName_ ? leadingName_ : name;
    io.String("LeadingName", lead);
  }
  TransferValue(io, "Count", count);
  io.Resource("MeshRecord", meshRecord);
  io.Resource("ImageRecord", imageRecord);
  TransferValue(io, "LeafSize", leaf.leafSize);
  TransferValue(io, "LeafSpeed", leaf.leafSpeed);
  TransferValue(io, "LeafSway", leaf.leafSway);
  TransferValue(io, "LeafSwayRate", leaf.leafSwayRate);
  TransferValue(io, "LeafSpin", leaf.leafSpin);
  uint32_t direction = leaf.leafDirection;
  io.UInt("LeafDirection", direction);
  // Going through a local copy lets a read value recompute the drift vectors; writing stores the
  // current angle.
  if (io.Reading()) leaf.SetLeafDirection(direction);
  TransferRecord(io, "base", u"QX_ABObj_Constructor", baseVersion_,
                 [&](uint32_t v) { QX_ABObj_Constructor::TransferBody(io, v); });
}

QX_3D_in_2D_array::QX_3D_in_2D_array(std::unique_ptr<QX_3D_in_2D_array_Constructor> owner)
    : QX_ABObj(std::move(owner)) {
  ctrl_ = static_cast<QX_3D_in_2D_array_Constructor*>(owner_.get());
  ctrl_->renderObject = this;
  // Without a current device no texture is made, but the mesh is still set and the leaves are
  // still made.
  if (DeviceResources* resources = DeviceResources::Current()) {
    leafMesh_.MeshTexture = resources->CreateTexture(ctrl_->imageRecord).texture;
  }
  leafMesh_.SetMesh(GetRecordMesh(ctrl_->meshRecord));
  const double leafArea =
      static_cast<double>(ctrl_->leaf.leafSize.value) * static_cast<double>(ctrl_->leaf.leafSize.value);
  // Limited caps the count with a bound from LeafSize squared and kMaxLeaves. The loop only adds
  // leaves and Count is not watched, so later changes of Count have no effect.
  const uint32_t n = Limited(*ctrl_, "Count", ctrl_->count.value, CoverageLimit(leafArea, kMaxLeaves));
  const BoundingSphere& sphere = leafMesh_.sphere;
  while (leafMesh_.Children.size() < n) {
    auto leaf = std::make_unique<QX_Frame>();
    leaf->sphere = sphere;
    // Moves the mesh centre to the origin, so the spins in QX_LeafFallAnim turn the leaf about its
    // own centre.
    leaf->Local = MatrixTranslation(-sphere.centre[0], -sphere.centre[1], -sphere.centre[2]);
    leaf->Animation = std::make_unique<QX_LeafFallAnim>(ctrl_->leaf);
    leafMesh_.Children.push_back(std::move(leaf));
  }
}

QX_3D_in_2D_array::~QX_3D_in_2D_array() {
  // The leaves go first because their animations point at the settings held in ctrl_. Then the
  // constructor copy stops pointing back here.
  leafMesh_.Children.clear();
  ctrl_->renderObject = nullptr;
}

void QX_3D_in_2D_array::Render(QX_2D_Light& scene) {
  DrawMeshInstancesTwoSided(scene, leafMesh_);
}

void QX_3D_in_2D_array::Advance(float time) {
  // Set before the leaves update, because each leaf's Animate reads this time.
  SetLeafClock(time);
  // The list frame is the parent of every leaf, with World equal to its Local.
  leafMesh_.World = leafMesh_.Local;
  for (auto& leaf : leafMesh_.Children) UpdateFrame(*leaf, &leafMesh_.World);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_3D_in_2D_array_Constructor, "QX_3D_in_2D_array_Constructor");

}  // namespace gk
