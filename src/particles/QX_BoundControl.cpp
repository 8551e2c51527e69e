/*
 * Applies one edge of a flow's bounds to sprite particles. Check passes a particle this edge holds
 * to Continue, ignores one that another edge holds, and may take a free one by setting boundSide.
 * Continue keeps a held particle within the edge's limits or runs its fade and delay. It lets go
 * by resetting boundSide to -1.
 */
#include "particles/QX_BoundControl.h"

#include <algorithm>

#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

QX_BoundControl::QX_BoundControl() = default;

// The owner is set again by the owning copy (SetSide).
QX_BoundControl::QX_BoundControl(const QX_BoundControl& other)
    : QX_IOF_Item(other),
      side(other.side),
      mode(other.mode),
      fadeOut(other.fadeOut),
      fadeIn(other.fadeIn),
      delayMin(other.delayMin),
      delayMax(other.delayMax) {}

void QX_BoundControl::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "Mode", mode);
  TransferValue(io, "FadeOut", fadeOut);
  TransferValue(io, "FadeIn", fadeIn);
  TransferValue(io, "DelayMin", delayMin);
  TransferValue(io, "DelayMax", delayMax);
}

void QX_BoundControl::SetSide(int32_t newSide, const QX_ParticleSystemCtrl& owner) {
  side = newSide;
  owner_ = &owner;
}

bool QX_BoundControl::Outside(const SpriteParticle& p) const {
  switch (side) {
    case kTop:
      return owner_->PastTop(p);
    case kBottom:
      return owner_->PastBottom(p);
    case kLeft:
      return owner_->PastLeft(p);
    case kRight:
      return owner_->PastRight(p);
    default:
      return false;
  }
}

bool QX_BoundControl::Touching(const SpriteParticle& p) const {
  switch (side) {
    case kTop:
      return owner_->OverTop(p);
    case kBottom:
      return owner_->OverBottom(p);
    case kLeft:
      return owner_->OverLeft(p);
    case kRight:
      return owner_->OverRight(p);
    default:
      return false;
  }
}

// The flows keep their heading in the first leading words: x for the side edges, y for top and bottom.
float& QX_BoundControl::AxisVelocity(SpriteParticle& p) const {
  return (side == kLeft || side == kRight) ? p.heading.x : p.heading.y;
}

float QX_BoundControl::RandomDelay() const {
  // Example: DelayMin 500 and DelayMax 1500 give a delay of 0.5 to 1.5 s.
  return RandomRange(static_cast<float>(delayMin.value) * 0.001f,
                     static_cast<float>(delayMax.value) * 0.001f);
}

bool QX_BoundControl::Check(SpriteParticle& p) const {
  if (!owner_ || side < 0) return false;
  if (p.boundSide != -1) return p.boundSide == side ? Continue(p) : false;
  const QX_ParticleSystemCtrl& o = *owner_;
  switch (mode.value) {
    case 1:
      if (!Touching(p)) return false;
      // Mode 1: touching the edge reverses the heading on the edge's axis, and the edge holds the
      // particle until it no longer touches.
      AxisVelocity(p) = -AxisVelocity(p);
      p.boundSide = side;
      return true;
    case 2:
      if (!Outside(p)) return false;
      AxisVelocity(p) = -AxisVelocity(p);
      // Mode 2 acts only once the particle is fully outside: the heading reverses and the particle
      // waits out a random delay on its own delay clock.
      p.delayUntil = o.animTime + RandomDelay();
      p.waiting = 1;
      p.delayClock = o.animTime;
      p.boundSide = side;
      return true;
    default:
      break;
  }
  if (!Outside(p)) return false;
  // Mode 0: a visible particle is held first to fade out; only a fully faded one is moved across.
  if (p.alphaFactor > 0) {
    p.boundSide = side;  // fading out starts
    return true;
  }
  const float hw = p.halfWidth, hh = p.halfHeight;
  switch (side) {
    case kTop:
      // Moved to the opposite edge at a random place along it. Example: leaving the top with
      // BoundBottom 600 and half height 10 gives y = 609.
      p.position.y = o.BoundBottom() + hh - 1;
      p.position.x = RandomRange(o.BoundLeft(), o.BoundRight());
      break;
    case kBottom:
      p.position.y = o.BoundTop() - hh + 1;
      p.position.x = RandomRange(o.BoundLeft(), o.BoundRight());
      break;
    case kLeft:
      p.position.x = o.BoundRight() + hw - 1;
      p.position.y = RandomRange(o.BoundTop(), o.BoundBottom());
      break;
    default:
      p.position.x = o.BoundLeft() - hw + 1;
      p.position.y = RandomRange(o.BoundTop(), o.BoundBottom());
      break;
  }
  // reEntered makes Continue fade the particle in after its delay rather than fade it out again.
  p.reEntered = 1;
  p.boundSide = side;
  return true;
}

bool QX_BoundControl::Continue(SpriteParticle& p) const {
  const QX_ParticleSystemCtrl& o = *owner_;
  const bool horizontal = side == kLeft || side == kRight;
  float& along = horizontal ? p.position.x : p.position.y;
  const float half = horizontal ? p.halfWidth : p.halfHeight;
  const float low = horizontal ? o.BoundLeft() : o.BoundTop();
  const float high = horizontal ? o.BoundRight() : o.BoundBottom();
  switch (mode.value) {
    case 1:
      // Mode 1 pulls the position one unit back within half the sprite size of either limit.
      if (high - half < along) along = high - half - 1;
      if (low + half > along) along = low + half + 1;
      if (!Touching(p)) p.boundSide = -1;
      return true;
    case 2:
      if (along > high + half) along = high + half - 1;
      if (low - half > along) along = low - half + 1;
      p.delayClock += o.frameStep;
      // After the delay the particle moves again; the edge lets go once it is no longer outside.
      if (p.delayUntil < p.delayClock) {
        p.waiting = 0;
        if (!Outside(p)) p.boundSide = -1;
      }
      return true;
    default:
      break;
  }
  if (p.reEntered == 1) {
    p.delayClock += o.frameStep;
    if (p.delayUntil < p.delayClock) {
      p.waiting = 0;
      if (p.alphaFactor < 1) {
        // FadeIn 0 shows the particle at once rather than dividing by zero.
        p.alphaFactor =
            fadeIn.value == 0
                ? 1.0f
                : std::min(1.0f, p.alphaFactor + o.frameStep * 1000.0f / static_cast<float>(fadeIn.value));
      } else {
        p.boundSide = -1;
        p.reEntered = 0;
      }
    }
    return true;
  }
  if (p.alphaFactor > 0) {
    p.alphaFactor =
        fadeOut.value == 0
            ? 0.0f
            : std::max(0.0f, p.alphaFactor - o.frameStep * 1000.0f / static_cast<float>(fadeOut.value));
    return true;
  }
  // Faded out: the edge lets go with a fresh delay, so the next Check finds the particle outside
  // with zero alpha and wraps it.
  p.boundSide = -1;
  p.delayUntil = o.animTime + RandomDelay();
  p.waiting = 1;
  p.delayClock = o.animTime;
  return true;
}

}  // namespace gk
