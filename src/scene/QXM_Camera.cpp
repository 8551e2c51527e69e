/*
 * Stores the camera settings and drives the pan. Each Update moves a private clock forward by the
 * real time step scaled by Speed. When the current segment ends, it starts a new random one. It
 * then eases the pan from X0,Y0 to X1,Y1 along a half cosine. The pan runs only while Enabled is
 * set and Mode is 1, which ResetCamera sets.
 */
#include "scene/QXM_Camera.h"

#include <algorithm>
#include <cmath>

#include "document/FieldIO.h"
#include "params/Random.h"
#include "platform/math/Angle.h"

namespace gk {

void QXM_Camera::TransferBody(FieldIO& io, uint32_t version) {
  io.Int("Enabled", Enabled);
  io.UInt("Zoom", Zoom);
  io.UInt("Speed", Speed);
  // Records of version 1 keep the default border key.
  if (version > 1) TransferFileLink(io, "BorderImage", BorderImage);
}

CameraPose QXM_Camera::Update(float t) {
  // If time goes backwards, the step becomes 0 instead of negative. The 0.2 s cap stops a stall
  // from jumping the pan. At Speed 50, a 0.5 s gap gives a step of 0.2.
  if (LastTime > t) LastTime = t;
  Step = std::min(t - LastTime, 0.2f) * SpeedFactor();
  Clock += Step;
  LastTime = t;

  CameraPose pose;
  if (Enabled != 0 && Mode == 1) {
    if (SegmentEnd <= Clock) NewSegment(Clock);
    pose.z = ZoomFactor();
    const float span = SegmentEnd - SegmentStart;
    // f rises smoothly from 0 to 1. Halfway through, cos(pi/2) = 0 gives f = 0.5. A zero span
    // jumps straight to the target.
    const float f = span > 0 ? (1 - std::cos(kPi * (Clock - SegmentStart) / span)) * 0.5f : 1.0f;
    pose.bx = X0 + f * (X1 - X0);
    pose.by = Y0 + f * (Y1 - Y0);
  }
  return pose;
}

void QXM_Camera::ResetCamera() {
  Mode = 1;
  X0 = X1 = Y0 = Y1 = SegmentStart = SegmentEnd = 0;
}

void QXM_Camera::NewSegment(float c) {
  SegmentStart = c;
  X0 = X1;
  Y0 = Y1;
  // An even draw gives a 0.5 s pause. An odd draw picks a target in [-1, 1] on each axis and a
  // move lasting 5 to 7 s.
  if (Rand15() % 2 == 0) {
    SegmentEnd = SegmentStart + 0.5f;  // a pause: start and target are equal
    return;
  }
  X1 = static_cast<float>(Rand15() / 32767.0 * 2) - 1;
  Y1 = static_cast<float>(Rand15() / 32767.0 * 2) - 1;
  SegmentEnd = static_cast<float>(static_cast<float>(Rand15() / 32767.0 * 2) + 5) + SegmentStart;
}

}  // namespace gk
