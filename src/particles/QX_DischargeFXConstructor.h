#pragma once
// The discharge bolt: a chain of sprites along a jagged, glowing bolt from StartPoint to EndPoint. Two
// paths are kept, the one being left (A) and the one being approached (B); the sprites morph from A to
// B, and every 0.1 units of animation time B becomes A and a new B is drawn.
#include <cstdint>
#include <vector>

#include "params/MediaParam.h"
#include "params/UINTSclaleTo.h"
#include "particles/QX_GlowEffectCtrl.h"
#include "platform/math/Matrix.h"

namespace gk {

struct BoltSegment {
  Vector3 position;   // midpoint
  Vector3 direction;  // unit vector along the segment
  Vector3 across;     // unit vector across the whole start-to-end line
  float length = 0;
};

class QX_DischargeFXConstructor : public QX_GlowEffectCtrl {
 public:
  // Effect ("common_res.dll", 97), SizeScale 50, additive, colour 0x00FFFFCC, glow colour 0x00FF9900.
  QX_DischargeFXConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // The glow effect; the sprite texture by BoltStyle (("common_res.dll", 95), or 98 for style 0).
  void LoadEffect() override;
  // Draws both paths anew (A first) at the length of the count.
  void InitParticle(SpriteParticle& p) override;
  // The k-th sprite of the frame takes segment k, morphed from A towards B.
  void UpdateParticle(SpriteParticle& p) override;
  // Every 0.1 units of AnimTime: A = B and a new B.
  void PreAdvance() override;
  // The bolt has one segment per particle, at most kMaxSegments.
  uint32_t KindCountLimit() const override { return kMaxSegments; }
  static constexpr uint32_t kMaxSegments = 256;

  // A jagged path from StartPoint to EndPoint in as many segments as the path holds (the count, cut to
  // its limit); the last segment always ends at EndPoint.
  void GeneratePath(std::vector<BoltSegment>& path) const;

  const char16_t* ClassName() const override { return u"QX_DischargeFXConstructor"; }
  // StartPoint, EndPoint (three float32 each), uint32 Jitter, int32 BoltStyle, uint32 FlipInterval,
  // uint32 MorphSpeed, then the "QX_GlowEffectCtrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<Vector3> startPoint{Vector3{}};
  MediaParamT<Vector3> endPoint{Vector3{}};
  UINTSclaleTo<float> jitter{50, 0.01f, 0.0f};  // fraction of the remaining distance
  MediaParamT<int32_t> boltStyle{1};
  UINTSclaleTo<float> flipInterval{100, -0.001f, 0.1f};  // seconds between texture re-draws
  UINTSclaleTo<float> morphSpeed{50, 0.1f, 0.0f};        // morph fraction per unit of AnimTime
  std::vector<BoltSegment> pathA;
  std::vector<BoltSegment> pathB;
  uint32_t segmentCursor = 0;
  float lastRegen = 0;

  // LastFlip of a sprite: the LastTime of its last texture re-draw.
  static float& LastFlip(SpriteParticle& p) { return p.timeA; }

 protected:
  QX_DischargeFXConstructor(const QX_DischargeFXConstructor& other) = default;
};

}  // namespace gk
