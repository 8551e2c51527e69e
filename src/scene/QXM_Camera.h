#pragma once
// The slide camera: a slow pan-and-zoom over the picture. The picture (and everything drawn over it)
// is zoomed by a constant factor and panned with eased moves to random positions, with short pauses.
// It also names the image of the letterbox bars.
#include "document/ArchiveTypes.h"
#include "document/QX_IOF_Item.h"

namespace gk {

// The camera's result for one frame: zoom z and pan values in [-1, 1] (0 centres the zoomed picture,
// -1 puts its left/top edge on the target's left/top edge, +1 its right/bottom edge on the other).
struct CameraPose {
  float z = 1, bx = 0, by = 0;
};

class QXM_Camera : public QX_IOF_Item {
 public:
  QXM_Camera() { recordVersion = 2; }

  const char16_t* ClassName() const override { return u"QXM_Camera"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // A zoom of 0 would divide by zero where the camera centres the picture: it stands for 100 %.
  float ZoomFactor() const { return Zoom == 0 ? 1.0f : static_cast<float>(Zoom) * 0.01f; }
  float SpeedFactor() const { return static_cast<float>(Speed) * 0.02f; }

  // Advances the camera clock to application time t and returns this frame's pose. Uses the shared
  // random source when a new move starts.
  CameraPose Update(float t);
  // The slide became current: the motion runs, and starts from the centre with a new segment.
  void ResetCamera();
  bool IsCameraActive() const { return Mode == 1; }

  // Stored settings.
  int32_t Enabled = 0;  // the motion runs only when not 0
  uint32_t Zoom = 120;  // percent
  uint32_t Speed = 50;  // 50 is real time
  ResourceKey BorderImage{u"common_res.dll", 6};

  // Camera clock (seconds of camera time).
  float Step = 0, Clock = 0, LastTime = 0;
  int32_t Mode = 0;  // 1 once the slide has been activated
  // Pan state: start and target of the current segment, and its span on the camera clock.
  float X0 = 0, X1 = 0, Y0 = 0, Y1 = 0, SegmentStart = 0, SegmentEnd = 0;

 private:
  void NewSegment(float c);
};

}  // namespace gk
