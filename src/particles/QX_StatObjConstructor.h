#pragma once
// Placed sprites: a sprite at a stored centre with a stored rotation that never moves (the static
// object), a flower whose top sways while its bottom edge stays put, and a discharge sprite whose strip
// animation jumps to a random other frame at every step.
#include <cstdint>

#include "params/MediaGeometry.h"
#include "params/MediaParam.h"
#include "particles/QX_ParticleSystemCtrl.h"
#include "platform/math/Matrix.h"

namespace gk {

class QX_StatObjConstructor : public QX_ParticleSystemCtrl {
 public:
  QX_StatObjConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // Places the sprite at the centre, sizes and colours it, turns it by Rotation and records the
  // bounding box of the turned sprite in ObjectRect.
  void InitParticle(SpriteParticle& p) override;
  // The sprite keeps its place.
  void UpdateParticle(SpriteParticle& p) override {}
  // Every sprite stands on the same spot.
  uint32_t KindCountLimit() const override { return kStackedSprites; }
  // The corners of ObjectRect: (left, bottom), (left, top), (right, bottom), (right, top).
  void BoundsQuad(std::array<Vector3, 4>& out) const override;
  // Inside ObjectRect, edges included (x and y in picture pixels).
  bool HitTest(float x, float y) const override;

  const char16_t* ClassName() const override { return u"QX_StatObjConstructor"; }
  // ObjectRect (six int32), uint32 Rotation, before version 2 int32 FlipV and FlipH, then the
  // "QX_BaseSpriteProp" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Left, right, top, bottom: the turned sprite's bounding box in pixels; CentreX and CentreY: its centre.
  MediaRectangle objectRect;
  MediaParamT<uint32_t> rotation{0};  // degrees, counter-clockwise on screen
  Matrix rotationMatrix;              // about z by -Rotation; not stored

 protected:
  QX_StatObjConstructor(const QX_StatObjConstructor& other) = default;
  // The complete "QX_StatObjConstructor" record inside a derived kind's.
  void TransferStatRecord(FieldIO& io);

 private:
  // Version-1 records keep the flips here as well; written back as they were read.
  int32_t oldFlipV_ = 0;
  int32_t oldFlipH_ = 0;
  uint32_t statVersion_ = 2;
};

class QX_FlowerConstructor : public QX_StatObjConstructor {
 public:
  // LeanMax 1.5; the timeline's TimeMode 2 (the flower does not fade with its timeline).
  QX_FlowerConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  // The sprite leans by sin(T) × LeanMax degrees, T the speed clock's time; its bottom edge stays.
  void UpdateParticle(SpriteParticle& p) override;
  // Fades with the timeline only with TimeMode 1.
  uint32_t ApplyOpacity(uint32_t colour) const override;

  const char16_t* ClassName() const override { return u"QX_FlowerConstructor"; }
  // float32 LeanMax, then the "QX_StatObjConstructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  float leanMax = 1.5f;  // degrees

 protected:
  QX_FlowerConstructor(const QX_FlowerConstructor& other) = default;
};

class QX_DischargeConstructor : public QX_StatObjConstructor {
 public:
  QX_DischargeConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  // A random frame other than `frame`. A strip of one frame (or none) stays on frame 0.
  uint32_t NextFrame(uint32_t frame) const override;

  const char16_t* ClassName() const override { return u"QX_DischargeConstructor"; }
  // The "QX_StatObjConstructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override { TransferStatRecord(io); }

 protected:
  QX_DischargeConstructor(const QX_DischargeConstructor& other) = default;
};

}  // namespace gk
