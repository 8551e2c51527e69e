#pragma once
// Flows: sprites streaming in one direction with a random sideways sway, each edge of the bounds
// wrapping, bouncing or pausing them. Rain is a flow whose drops also pulse their alpha and start again
// when they fade out.
#include <array>
#include <memory>

#include "params/UINTSclaleTo.h"
#include "particles/QX_BoundControl.h"
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

class QX_FlowConstructor : public QX_ParticleSystemCtrl {
 public:
  QX_FlowConstructor();
  ~QX_FlowConstructor() override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;
  // A fading flow shows fewer sprites rather than fainter ones: trunc(opacity × count) from a count of 2.
  uint32_t ParticleCount() const override;

  const char16_t* ClassName() const override { return u"QX_FlowConstructor"; }
  // uint32 Direction; uint32 SwayAmount; uint32 SwayRate; float32 FlowSpeed; Orientation (version 2: a
  // flag, from 3: the value); from 4: the four edges top, bottom, left, right; the "QX_BaseSpriteProp"
  // record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The stream's angle is 360 − Direction degrees.
  void RecomputeStream();

  MediaParamT<uint32_t> direction{0};
  UINTSclaleTo<float> swayAmount{0, 3.0f, 0.0f};  // sideways speed at full sway
  UINTSclaleTo<float> swayRate{0, 0.25f, 0.0f};   // sway changes per unit of AnimTime
  float flowSpeed = 0;
  // 0 upright, 1 turned to the stream, 2 mirrored by horizontal motion, 3 flipped by vertical motion.
  MediaParamT<int32_t> orientation{0};
  std::array<QX_BoundControl, 4> edges;

  // Derived from Direction and FlowSpeed.
  float streamCos = 1, streamSin = 0;
  Vector3 stream{0, 0, 0};
  Vector3 across{0, 1, 0};

 protected:
  QX_FlowConstructor(const QX_FlowConstructor& other);
  void TransferFlowRecord(FieldIO& io);
  void AttachEdges();

 private:
  void OnDirection(uint32_t) { RecomputeStream(); }

  uint32_t flowVersion_ = 4;
  int32_t storedOrientationFlag_ = 0;  // a version-2 record's flag as stored
  std::unique_ptr<QX_FunLightCtrl<uint32_t, QX_FlowConstructor>> directionListener_;
};

class QX_RainConstructor : public QX_FlowConstructor {
 public:
  // Direction 270 (down), FlowSpeed 2000, turned to the stream, sizes 0.5 to 1.
  QX_RainConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;

  const char16_t* ClassName() const override { return u"QX_RainConstructor"; }
  // The complete "QX_FlowConstructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override { TransferFlowRecord(io); }

 protected:
  QX_RainConstructor(const QX_RainConstructor& other) = default;
};

}  // namespace gk
