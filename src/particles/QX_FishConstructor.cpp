/*
 * Moves wandering sprites within the bounds. InitParticle gives each one a random velocity within
 * ±SpeedX and ±SpeedY, a random place and a facing. UpdateParticle moves it by FrameStep, turns it
 * at the edges and, about once a second, may pick a new speed. Bird and ghost run the fish update
 * and then adjust speed or alpha.
 */
#include "particles/QX_FishConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/Random.h"

namespace gk {

QX_FishConstructor::QX_FishConstructor() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_FishConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_FishConstructor(*this));
}

void QX_FishConstructor::TransferBody(FieldIO& io, uint32_t) {
  io.Float("SpeedX", speedX);
  io.Float("SpeedY", speedY);
  TransferSpriteBase(io);
}

void QX_FishConstructor::TransferFishRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_FishConstructor", fishVersion_,
                 [&](uint32_t v) { QX_FishConstructor::TransferBody(io, v); });
}

void QX_FishConstructor::InitParticle(SpriteParticle& p) {
  const float vx = RandomRange(-speedX, speedX);
  const float vy = RandomRange(-speedY, speedY);
  p.velocity = {vx, vy, 0};
  p.heading = {};
  p.position = RandomPointInBounds();
  SetParticleSize(p);
  SetParticleColour(p);
  if (p.velocity.x < 0) p.halfWidth = -p.halfWidth;  // faces left
}

void QX_FishConstructor::UpdateParticle(SpriteParticle& p) {
  const float s = frameStep;
  p.position.x += p.velocity.x * s;
  p.position.y += p.velocity.y * s;
  // Sideways it turns only once wholly outside, so it swims out of view and comes back.
  if (PastLeft(p)) {
    // Signs are set from fabs instead of flipped, so a sprite that stays past an edge for several
    // frames does not turn back and forth. halfWidth follows so the sprite faces its travel.
    p.velocity.x = std::fabs(p.velocity.x);
    p.halfWidth = std::fabs(p.halfWidth);
  } else if (PastRight(p)) {
    p.velocity.x = -std::fabs(p.velocity.x);
    p.halfWidth = -std::fabs(p.halfWidth);
  }
  if (OverTop(p)) {
    p.velocity.y = std::fabs(p.velocity.y);
  } else if (OverBottom(p)) {
    p.velocity.y = -std::fabs(p.velocity.y);
  }
  // About once a second, half the time a new speed in the same horizontal direction.
  const float t = ObjectTime();
  if (t - p.timeA > 1.0f) {
    p.timeA = t;
    if (Rand15() & 1) {
      // copysign keeps the horizontal direction, so the facing held in halfWidth stays right.
      p.velocity.x = std::copysign(RandomRange(-speedX, speedX), p.velocity.x);
      p.velocity.y = RandomRange(-speedY, speedY);
      p.velocity.z = 0;
    }
  }
}

QX_BirdConstructor::QX_BirdConstructor() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_BirdConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_BirdConstructor(*this));
}

void QX_BirdConstructor::UpdateParticle(SpriteParticle& p) {
  QX_FishConstructor::UpdateParticle(p);
  // Vertical speeds under 70% of SpeedY are remapped: with SpeedY 50, 0 becomes 35 and 10 becomes
  // about 39.3.
  if (std::fabs(p.velocity.y) < 0.7f * speedY) p.velocity.y = 0.7f * speedY + p.velocity.y * 0.3f / 0.7f;
  // A slow horizontal speed gets a new size between 70% and 100% of SpeedX, keeping its sign and
  // so its facing.
  if (std::fabs(p.velocity.x) < 0.7f * speedX)
    p.velocity.x = std::copysign(RandomRange(0.7f * speedX, speedX), p.velocity.x);
}

QX_GhostConstructor::QX_GhostConstructor() {
  recordVersion = 2;
  speedX = 50;
  speedY = 50;
  alphaSpeed = 0.66f;
  transparency.SetValue(50);
  sizeMin = sizeMax = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_GhostConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_GhostConstructor(*this));
}

void QX_GhostConstructor::AfterRead(uint32_t version) {
  QX_FishConstructor::AfterRead(version);
  if (version != 1) return;
  QX_TimeLineControl& timeline = Timeline();
  timeline.mode.SetValue(1);
  timeline.hiddenDuration.min.SetValue(0);
  timeline.hiddenDuration.max.SetValue(0);
  timeline.shownDuration.min.SetValue(0);
  timeline.shownDuration.max.SetValue(0);
  timeline.fadeInTime.SetValue(150);
  timeline.fadeOutTime.SetValue(150);
}

void QX_GhostConstructor::InitParticle(SpriteParticle& p) {
  QX_FishConstructor::InitParticle(p);
  // This random alpha lasts only until the next update, which sets alpha from the timeline.
  p.alphaFactor = RandomRange(0, 1);
}

void QX_GhostConstructor::UpdateParticle(SpriteParticle& p) {
  QX_FishConstructor::UpdateParticle(p);
  const QX_TimeLineControl& timeline = Timeline();
  if (timeline.StateCode() == 1) InitParticle(p);  // hidden: scattered anew
  p.alphaFactor = timeline.OpacityFactor();
  SetParticleColour(p);
}

// Each kind is registered under the name its ClassName returns.
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_FishConstructor, "QX_FishConstructor");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_BirdConstructor, "QX_BirdConstructor");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_GhostConstructor, "QX_GhostConstructor");

}  // namespace gk
