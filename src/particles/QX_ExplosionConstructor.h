#pragma once
// An explosion: one square sprite that swells while the timeline fades in, drawn by its effect from two
// noise shifts, two colours and the phase of the timeline. The shifts move to a new random pair once
// per unit of animation time (from a seeded sequence, so each play looks the same, unless FreeNoise)
// and drift steadily in DriftDirection.
#include <array>
#include <cstdint>

#include "params/MediaColor.h"
#include "params/MediaDirection.h"
#include "params/UINTSclaleTo.h"
#include "particles/QX_StatBaseFXCtrl.h"
#include "platform/gfx/Resources.h"

namespace gk {

class QX_ExplosionConstructor : public QX_StatBaseFXCtrl {
 public:
  // SizeScale 250, SpeedPercent 100.
  QX_ExplosionConstructor();
  ~QX_ExplosionConstructor() override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // Our explosion effect, the gradient (Texture) and noise (SecondTexture) images, the first shift.
  void LoadEffect() override;
  // Centre, size by the timeline's phase, noise reset while hidden.
  void UpdateParticle(SpriteParticle& p) override;
  // The effect's parameters for this frame.
  void PrepareRender(QX_2D_Light& scene) override;
  // Starts the noise sequence over; the timeline and the clocks stay.
  void Restart() override;
  // A version-1 record's old timing, put into the timeline (once; the render object's copy does it).
  void ApplyOldTiming();
  // Once per whole unit of AnimTime: ShiftTo becomes ShiftFrom and the next shift is drawn.
  void StepNoise();
  // The next noise shift into ShiftTo.
  void DrawNoiseShift();

  const char16_t* ClassName() const override { return u"QX_ExplosionConstructor"; }
  // uint32 NoiseParam1..3, uint32 DriftDirection, uint32 DriftSpeed, before version 2 five uint32 of
  // old timing (thousandths: fade-in, shown, fade-out, two hidden parts), uint32 NoiseSeed, int32
  // FreeNoise, uint32 SecondColour, then the "QX_StatBaseFXCtrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  UINTSclaleTo<float> noiseParam1{21, -0.01f, 1.0f};
  UINTSclaleTo<float> noiseParam2{15, 0.01f, 0.0f};
  UINTSclaleTo<float> noiseParam3{42, 0.01f, 0.0f};
  MediaDirection driftDirection{0};
  MediaSpeedParam driftSpeed{50, 0.005f, 0.0f};
  MediaParamT<uint32_t> noiseSeed{0};
  MediaParamT<int32_t> freeNoise{0};
  MediaColor secondColour{0};
  gfx::TexturePtr gradientTexture;
  gfx::TexturePtr noiseTexture;
  std::array<float, 2> shiftFrom{0, 0};
  std::array<float, 2> shiftTo{0, 0};
  float lastWhole = 0;
  int32_t drawCount = 1;

  // The values "noise_shift", "time", "phase_3rd" and "phase_1st" got in the last PrepareRender.
  struct Phase {
    std::array<float, 4> noiseShift{};
    std::array<float, 2> time{};
    float phase3 = 0, phase1 = 0;
  };
  const Phase& LastPhase() const { return phase_; }

 protected:
  QX_ExplosionConstructor(const QX_ExplosionConstructor& other);

 private:
  // Version-1 records: fade-in, shown, fade-out, hidden part 1, hidden part 2 (thousandths of a
  // second); kept to be written back.
  std::array<uint32_t, 5> oldTiming_{};
  bool hasOldTiming_ = false;
  Phase phase_;
};

}  // namespace gk
