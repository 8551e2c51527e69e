/*
 * Lightning flashes stay hidden while alphaFactor is 0. Once Wait seconds of object time have
 * passed since Mark, a flash appears at a new random place inside the bounds, with a random tilt
 * and mirror, at full alpha. A shown flash fades by 6 per unit of frameStep and may jump back to
 * full every 0.15 of AnimTime. Below zero it hides and draws a new wait from the timeline's hidden
 * duration.
 */
#include "particles/QX_LightingConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "params/Random.h"

namespace gk {

QX_LightingConstructor::QX_LightingConstructor() {
  recordVersion = 1;
  flag = true;
  blendMode.SetValue(1);
  QX_TimeLineControl& timeline = Timeline();
  timeline.mode.SetValue(1);
  timeline.timeMode.SetValue(0);
  timeline.hiddenDuration.min.SetValue(100);
  timeline.hiddenDuration.max.SetValue(500);
}

std::unique_ptr<QX_ABObj_Constructor> QX_LightingConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_LightingConstructor(*this));
}

void QX_LightingConstructor::InitParticle(SpriteParticle& p) {
  SetParticleSize(p);
  // The whole flash inside the bounds.
  p.position.x = RandomRange(BoundLeft() + p.halfWidth, BoundRight() - p.halfWidth);
  p.position.y = RandomRange(BoundTop() + p.halfHeight, BoundBottom() - p.halfHeight);
  p.position.z = 0;
  const float turn = RandomUnit() * (kPi / 4) - kPi / 8;
  const float c = std::cos(turn), s = std::sin(turn);
  const float m = (Rand15() & 1) ? -1.0f : 1.0f;
  p.right = RotateZ({m, 0, 0}, c, s);
  p.up = RotateZ({0, 1, 0}, c, s);
  p.alphaFactor = 0;
}

void QX_LightingConstructor::UpdateParticle(SpriteParticle& p) {
  const float t = ObjectTime();
  if (p.alphaFactor == 0) {
    if (Wait(p) < t - Mark(p)) {
      // Mark switches clocks here: it counts object time while the flash is hidden and AnimTime
      // while it shows, which drives the flicker timer.
      Mark(p) = t;
      InitParticle(p);
      p.alphaFactor = 1;
      Mark(p) = animTime;
    }
  } else {
    p.alphaFactor -= frameStep * 6;
    if (animTime - Mark(p) > 0.15f) {
      Mark(p) = animTime;
      if (Rand15() & 1) p.alphaFactor = 1;  // a flicker
    }
  }
  if (p.alphaFactor < 0) {
    p.alphaFactor = 0;
    Mark(p) = t;
    Wait(p) = Timeline().hiddenDuration.Value();
  }
  SetParticleColour(p);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_LightingConstructor, "QX_LightingConstructor");

}  // namespace gk
