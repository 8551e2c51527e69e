#pragma once
// Falling leaves: one small textured mesh drawn many times over the slide. Each leaf drifts across the
// picture in a set direction, sways sideways, spins about three axes and swings about a pivot, and
// comes back in on the opposite side when it leaves the picture. The mesh and its texture are carried
// in the object's own record.
#include <memory>

#include "document/ArchiveTypes.h"
#include "objects3d/QX_Frame.h"
#include "params/MediaParam.h"
#include "params/QX_ABObj.h"
#include "params/QX_ABObj_Constructor.h"

namespace gk {

// The time most recently passed to a leaf object's Advance; the leaf animations read it.
float LeafClock();
void SetLeafClock(float t);

struct LeafSettings {
  LeafSettings() { SetLeafDirection(0); }

  // The drift direction: an angle names the direction of motion (0 right, 90 up, 180 left, 270 down
  // on the screen, whose y grows downward). DriftAlong = (cos a, -sin a), DriftAcross = (-sin a, -cos a).
  void SetLeafDirection(uint32_t angle);

  MediaParamT<uint32_t> leafSize{0};  // leaf diameter in pixels; half of it is the margin for wrapping
  uint32_t leafDirection = 0;
  float driftAlong[4] = {1, 0, 0, 0};
  float driftAcross[4] = {0, -1, 0, 0};
  MediaParamT<uint32_t> leafSpeed{50};
  MediaParamT<uint32_t> leafSway{0};      // amount of sway, and speed of the two swings
  MediaParamT<uint32_t> leafSwayRate{0};  // how often the sway changes (0: never)
  MediaParamT<uint32_t> leafSpin{100};    // speed of the three spins
};

// The drift of one leaf: its position in pixels (the translation row of DriftMatrix) and its sway.
class QX_SreamAnim : public QX_AnimationBase {
 public:
  // A random place on the picture, a random sway and drift factor.
  explicit QX_SreamAnim(const LeafSettings& settings);

  // One drift step at the LeafClock; does not set the frame's World (returns it as it is).
  Matrix Animate(QX_Frame& frame) override;
  void DriftStepOnce();

  const LeafSettings* Settings;
  Matrix DriftMatrix;
  float SwayValue = 0;      // -1 to 1
  float SwayChangedAt = 0;  // LeafClock times
  float DriftTime = 0;
  float DriftFactor = 0.1f;  // 0.07 to 0.13
  float DriftStep = 0;       // seconds of the last step, at most 0.2
};

// A leaf: the drift, then three spins and two swings about a pivot 50 pixels behind the leaf.
class QX_LeafFallAnim : public QX_SreamAnim {
 public:
  struct Spin {
    float rate = 0;
    float angle = 0;  // degrees
  };

  explicit QX_LeafFallAnim(const LeafSettings& settings);
  // World := Local × Scaling(s) × RotX(SpinX) × RotZ(SpinZ) × RotY(SpinY) × Translation(0, 0, 50)
  //          × RotY(WobbleY) × RotX(WobbleX) × DriftMatrix, s = LeafSize / 2 / the mesh's radius.
  Matrix Animate(QX_Frame& frame) override;

  Spin SpinX, SpinY, SpinZ, WobbleY, WobbleX;
};

class QX_3D_in_2D_array;

class QX_3D_in_2D_array_Constructor : public QX_ABObj_Constructor {
 public:
  QX_3D_in_2D_array_Constructor();
  ~QX_3D_in_2D_array_Constructor() override;

  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  const char16_t* ClassName() const override { return u"QX_3D_in_2D_array_Constructor"; }
  // string Name; uint32 Count; resource records MeshRecord and ImageRecord; uint32 LeafSize,
  // LeafSpeed, LeafSway, LeafSwayRate, LeafSpin, LeafDirection; then the "QX_ABObj_Constructor"
  // record, whose Name is the one that counts.
  void TransferBody(FieldIO& io, uint32_t version) override;

  QX_3D_in_2D_array* renderObject = nullptr;  // the render object made from this one; not stored
  ResourceRecord meshRecord;                  // the leaf mesh (.x data)
  ResourceRecord imageRecord;                 // the leaf texture
  MediaParamT<uint32_t> count{0};
  LeafSettings leaf;

 protected:
  QX_3D_in_2D_array_Constructor(const QX_3D_in_2D_array_Constructor& other);

 private:
  qx_string leadingName_;  // the name stored ahead of the fields, written back as it was read
  bool hasLeadingName_ = false;
  uint32_t baseVersion_ = 2;
};

class QX_3D_in_2D_array : public QX_ABObj {
 public:
  // More leaves than this are not made, whatever Count says.
  static constexpr uint32_t kMaxLeaves = 16384;

  // Texture and mesh looked up, Count leaves made at random places. Count is applied only here.
  explicit QX_3D_in_2D_array(std::unique_ptr<QX_3D_in_2D_array_Constructor> owner);
  ~QX_3D_in_2D_array() override;

  void Render(QX_2D_Light& scene) override;
  void SyncBounds() override {}
  // Sets the LeafClock and moves every leaf.
  void Advance(float time) override;

  MeshList& LeafMesh() { return leafMesh_; }
  QX_3D_in_2D_array_Constructor& Ctrl() { return *ctrl_; }

 private:
  QX_3D_in_2D_array_Constructor* ctrl_;
  MeshList leafMesh_;  // the leaves are its children
};

}  // namespace gk
