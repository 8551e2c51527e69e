/*
 * Drives one explosion sprite and its effect. UpdateParticle places and sizes the sprite by the
 * timeline's state, and StepNoise moves the noise to a new shift at each whole unit of animation
 * time. PrepareRender passes the colours, noise parameters, drifted shifts, fraction of the unit
 * and timeline phase to the effect. The shifts replay from NoiseSeed, and both Restart and the
 * hidden state rewind them by setting drawCount to 1.
 */
#include "particles/QX_ExplosionConstructor.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "particles/KindEffects.h"
#include "scene/DeviceResources.h"

namespace gk {

QX_ExplosionConstructor::QX_ExplosionConstructor() {
  recordVersion = 2;
  sizeScale.SetValue(250);
  speedPercent.SetValue(100);
}

QX_ExplosionConstructor::QX_ExplosionConstructor(const QX_ExplosionConstructor& other) = default;
QX_ExplosionConstructor::~QX_ExplosionConstructor() = default;

std::unique_ptr<QX_ABObj_Constructor> QX_ExplosionConstructor::Clone() const {
  auto copy = std::unique_ptr<QX_ExplosionConstructor>(new QX_ExplosionConstructor(*this));
  // The copy's axes are updated, as after reading, because PrepareRender reads xAxis for the
  // drift.
  copy->driftDirection.UpdateAxes();
  return copy;
}

void QX_ExplosionConstructor::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "NoiseParam1", noiseParam1);
  TransferSetValue(io, "NoiseParam2", noiseParam2);
  TransferSetValue(io, "NoiseParam3", noiseParam3);
  TransferValue(io, "DriftDirection", driftDirection);
  TransferSetValue(io, "DriftSpeed", driftSpeed);
  if (version < 2) {
    io.BeginGroup("OldTiming");
    const char* names[5] = {"fadeIn", "shown", "fadeOut", "hidden1", "hidden2"};
    for (int i = 0; i < 5; ++i) io.UInt(names[i], oldTiming_[i]);
    io.EndGroup();
  }
  TransferValue(io, "NoiseSeed", noiseSeed);
  TransferValue(io, "FreeNoise", freeNoise);
  TransferValue(io, "SecondColour", secondColour);
  TransferStatBaseRecord(io);
  if (io.Reading()) {
    driftDirection.UpdateAxes();
    // Reading only marks the old timing here; ApplyOldTiming moves it into the timeline later, at
    // LoadEffect.
    hasOldTiming_ = version < 2;
  }
}

void QX_ExplosionConstructor::ApplyOldTiming() {
  if (!hasOldTiming_) return;
  // Old records kept their timing in the object, in thousandths of a second. The stored timeline is
  // left as it was read, so that the record is written back unchanged; the running object takes these.
  hasOldTiming_ = false;
  QX_TimeLineControl& timeline = Timeline();
  // Integer division by ten turns thousandths into timeline units: both 1500 and 1505 become 150.
  timeline.fadeInTime.SetValue(oldTiming_[0] / 10);
  timeline.shownDuration.min.SetValue(oldTiming_[1] / 10);
  timeline.shownDuration.max.SetValue(oldTiming_[1] / 10);
  timeline.fadeOutTime.SetValue(oldTiming_[2] / 10);
  // The two hidden parts are added before dividing: 400 and 600 give 100.
  const uint32_t hidden = (oldTiming_[3] + oldTiming_[4]) / 10;
  timeline.hiddenDuration.min.SetValue(hidden);
  timeline.hiddenDuration.max.SetValue(hidden);
  timeline.mode.SetValue(1);
}

void QX_ExplosionConstructor::LoadEffect() {
  ApplyOldTiming();
  // Whatever effect the link names, the explosion draws through our own.
  effect = CreateKindEffect(kExplosionEffectKey);
  gradientTexture = GetTextureSet(texture.key).Current();
  noiseTexture = GetTextureSet(secondTexture.key).Current();
  DrawNoiseShift();
}

void QX_ExplosionConstructor::DrawNoiseShift() {
  auto pair = [this] {
    const float x = RandomUnit();
    const float y = RandomUnit();
    shiftTo = {x, y};
  };
  // With FreeNoise set, the next pair comes straight from the running generator, so each play
  // differs.
  if (freeNoise.value != 0) {
    pair();
    return;
  }
  // The generator is reseeded and drawCount pairs are drawn, keeping the last. The nth call
  // therefore yields the nth pair of the NoiseSeed sequence, whatever random draws happened in
  // between.
  SeedRandom(noiseSeed.value);
  for (int32_t i = 0; i < drawCount; ++i) pair();
  ++drawCount;
}

void QX_ExplosionConstructor::Restart() {
  drawCount = 1;
  shiftFrom = shiftTo = {0, 0};
  driftSpeed.time = driftSpeed.lastTime = 0;
}

void QX_ExplosionConstructor::UpdateParticle(SpriteParticle& p) {
  driftSpeed.AdvanceClock(animTime);
  const int state = Timeline().StateCode();
  // The hidden state rewinds the sequence the same way Restart does.
  if (state == 1) {
    shiftFrom = shiftTo = {0, 0};
    drawCount = 1;
    driftSpeed.time = driftSpeed.lastTime = 0;
  }
  p.position = centre.value;
  float a = 1;
  if (state == 2) {
    const float f = Timeline().OpacityFactor();
    // Alpha is full once the opacity factor reaches 0.2.
    p.alphaFactor = std::min(5 * f, 1.0f);
    SetParticleColour(p);
    a = 0.75f * f + 0.25f;
  }
  // With SizeScale 250, the half size grows from 31.25 at opacity 0 to 125 at opacity 1 in state
  // 2. It is 0 in state 1 and 125 in the other states.
  const float half = state == 1 ? 0.0f : static_cast<float>(sizeScale.value >> 1) * a;
  p.halfWidth = p.halfHeight = half;
}

void QX_ExplosionConstructor::StepNoise() {
  const float whole = std::trunc(animTime);
  // For example, animTime 2.3 truncates to 2. Once that passes lastWhole, the old target becomes
  // the start and a new target is drawn.
  if (lastWhole < whole) {
    shiftFrom = shiftTo;
    DrawNoiseShift();
    lastWhole = whole;
  }
}

void QX_ExplosionConstructor::PrepareRender(QX_2D_Light&) {
  // StepNoise runs before the effect check, so the shifts advance even when no effect is loaded.
  StepNoise();
  if (!effect) return;
  const std::array<float, 3> c1 = colour.ToFloat3();
  const std::array<float, 3> c2 = secondColour.ToFloat3();
  const float fraction = animTime - std::trunc(animTime);
  const float t = driftSpeed.time;
  // The drift grows with DriftSpeed's clock along the direction's x axis, with the x part negated.
  // Both shifts move by it.
  const float dx = -driftDirection.xAxis[0] * t, dy = driftDirection.xAxis[1] * t;
  const QX_TimeLineControl& timeline = Timeline();
  const int state = timeline.StateCode();
  const float opacity = timeline.OpacityFactor();
  phase_.phase3 = state == 3 ? 1 - opacity : 0;
  // phase_1st falls from 2 to 0 as state 2's opacity rises. phase_3rd rises from 0 to 1 as state
  // 3's opacity falls. Both are 0 in other states.
  phase_.phase1 = state == 2 ? (1 - opacity) * 2 : 0;
  phase_.noiseShift = {shiftFrom[0] + dx, shiftFrom[1] + dy, dx + shiftTo[0], dy + shiftTo[1]};
  // At animTime 2.3 this is {0.3, 0.7}.
  phase_.time = {fraction, 1 - fraction};
  const float params[3] = {noiseParam1.Scaled(), noiseParam2.Scaled(), noiseParam3.Scaled()};
  const float phase3[2] = {phase_.phase3, 1 - phase_.phase3};

  effect->SetTechnique("Main");
  effect->SetTexture("GradientTex", gradientTexture);
  effect->SetTexture("NoiseTex", noiseTexture);
  // Without an image of its own the effect makes its gradient from the two colours and its own noise.
  effect->SetFloat("use_gradient", gradientTexture ? 1.0f : 0.0f);
  effect->SetFloat("use_noise", noiseTexture ? 1.0f : 0.0f);
  effect->SetFloatArray("color1", c1.data(), 3);
  effect->SetFloatArray("color2", c2.data(), 3);
  effect->SetFloatArray("noise_shift", phase_.noiseShift.data(), 4);
  effect->SetFloatArray("noise_params", params, 3);
  effect->SetFloatArray("time", phase_.time.data(), 2);
  effect->SetFloatArray("phase_3rd", phase3, 2);
  effect->SetFloat("phase_1st", phase_.phase1);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_ExplosionConstructor, "QX_ExplosionConstructor");

}  // namespace gk
