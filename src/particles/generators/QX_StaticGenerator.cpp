/*
 * Puff actions, the record transfer of the point generators, and the emission step. EmitDue ages
 * each puff and runs its actions in the order they were added, then drops those whose life fell
 * below zero, and only afterwards adds new puffs, so a new puff runs no action in the step that
 * made it. EmitCarry keeps unspent time between calls, so the rate holds across steps of any
 * length.
 */
#include "particles/generators/QX_StaticGenerator.h"

#include <cmath>

#include "document/FieldIO.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"

namespace gk {

void MoveAction(EmitterParticle& puff, float dt, const ActionKeys&) {
  // h is dt²/2: dt 0.1 gives 0.005, so an acceleration of 100 adds 0.5 pixels on top of the
  // velocity term. Position moves before velocity changes, so this step uses the velocity it
  // started with.
  const float h = dt * dt * 0.5f;
  puff.position.x += dt * puff.velocity.x + h * puff.acceleration.x;
  puff.position.y += dt * puff.velocity.y + h * puff.acceleration.y;
  puff.position.z += dt * puff.velocity.z + h * puff.acceleration.z;
  puff.velocity.x += dt * puff.acceleration.x;
  puff.velocity.y += dt * puff.acceleration.y;
  puff.velocity.z += dt * puff.acceleration.z;
}

void GrowAction(EmitterParticle& puff, float dt, const ActionKeys& keys) {
  puff.size += keys[0] * dt;
}

void FadeInAction(EmitterParticle& puff, float dt, const ActionKeys& keys) {
  // keys[0] is the rate and keys[1] the threshold in seconds of life; alpha is not clamped by this
  // action.
  if (keys[1] < puff.life) puff.alpha += keys[0] * dt;
}

void FadeOutAction(EmitterParticle& puff, float dt, const ActionKeys& keys) {
  if (keys[1] > puff.life) puff.alpha -= keys[0] * dt;
}

void SpinAction(EmitterParticle& puff, float dt, const ActionKeys& keys) {
  // keys[0] degrees per second become radians for this step: 90 with dt 0.5 turns by π/4.
  const Matrix turn = MatrixRotationZ(dt * kPi * keys[0] / 180.0f);
  puff.right = Vec3TransformNormal(puff.right, turn);
  puff.up = Vec3TransformNormal(puff.up, turn);
}

// ---- QX_StaticGenerator ----

QX_StaticGenerator::QX_StaticGenerator() {
  recordVersion = 1;
}

void QX_StaticGenerator::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "EmitterPosition", EmitterPosition);
  TransferTexRecord(io);
}

void QX_StaticGenerator::TransferStaticRecord(FieldIO& io) {
  // The qualified call keeps a derived override of TransferBody out of the base record.
  TransferRecord(io, "base", u"QX_StaticGenerator", staticVersion_,
                 [&](uint32_t v) { QX_StaticGenerator::TransferBody(io, v); });
}

// ---- QX_ParticleOriginGenerator ----

QX_ParticleOriginGenerator::QX_ParticleOriginGenerator() = default;

void QX_ParticleOriginGenerator::TransferOriginValues(FieldIO& io) {
  TransferSetValue(io, "OriginLife", OriginLife);
  TransferValue(io, "OriginRate", OriginRate);
  TransferValue(io, "PuffSize", PuffSize);
  TransferValue(io, "EmitAngle", EmitSector.angle);
  TransferSetValue(io, "GeneratorSpeed", GeneratorSpeed);
  TransferValue(io, "EmitterPosition", EmitterPosition);
  TransferTexRecord(io);
}

EmitterParticle QX_ParticleOriginGenerator::NewPuff() {
  EmitterParticle puff;
  puff.life = OriginLife.Scaled();
  puff.position = EmitterPosition.value;
  const Vector3 d = EmitSector.RandomDirection();
  // RandomDirection's vector is scaled by 100, giving 100 pixels per second for a unit direction.
  puff.velocity = {100 * d.x, 100 * d.y, 100 * d.z};
  return puff;
}

void QX_ParticleOriginGenerator::EmitDue(float dt) {
  for (auto it = Puffs.begin(); it != Puffs.end();) {
    EmitterParticle& puff = *it;
    puff.life -= dt;
    for (uint32_t k = 0; k < puff.actionCount; ++k)
      if (puff.actions[k].function) puff.actions[k].function(puff, dt, puff.actions[k].keys);
    // erase returns the following element, so removing a puff skips none.
    it = puff.life < 0 ? Puffs.erase(it) : std::next(it);
  }
  EmitCarry += dt;
  // Large puffs may live in smaller numbers.
  const double side = static_cast<double>(PuffSize.value);
  const size_t puffLimit = CoverageLimit(side * side, static_cast<uint32_t>(kMaxPuffs));
  // The loop is bounded by the number of puffs that may live at once: a huge rate fills the list
  // and the time it could not spend is dropped.
  while (true) {
    // Recomputed on each pass: opacity 0.5 and rate 20 give 0.1 s, so an EmitCarry of 0.35 emits
    // three puffs and keeps 0.05.
    const float interval = 1.0f / (Timeline().OpacityFactor() * static_cast<float>(OriginRate.value));
    if (!std::isfinite(interval)) {
      // Nothing can be emitted (hidden, or a rate of 0): no time piles up for a burst later.
      EmitCarry = 0;
      break;
    }
    // Strictly less: a carry equal to the interval waits for the next step.
    if (!(interval < EmitCarry)) break;
    if (Puffs.size() >= puffLimit) {
      // Reported only when the coverage limit, not kMaxPuffs, is what stopped emission.
      if (puffLimit < kMaxPuffs) ReportLimit(*this, "puffs alive at once", Puffs.size() + 1, puffLimit);
      EmitCarry = 0;
      break;
    }
    EmitCarry -= interval;
    Puffs.push_back(NewPuff());
  }
}

}  // namespace gk
