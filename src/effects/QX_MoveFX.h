#pragma once
// The picture shifted back and forth along the effect's direction, in a sine wave or trembling with
// noise, swinging between Distance (toward the Angle) and Distance2 (the other way).
#include "effects/QX_DirectionBased.h"

namespace gk {

class QX_MoveFX : public QX_DirectionBased {
 public:
  QX_MoveFX();
  QX_MoveFX(const QX_MoveFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_MoveFX"; }
  // Version 2: int32 MoveMode, uint32 Distance2. Version 1: int32 MoveMode only (Distance2 then
  // follows Distance). Then the "QX_DirectionBased" record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<QX_MoveFX>(*this); }

  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The clock, then MoveOffset = −opacity × Direction × Swing(wave, Distance, Distance2).
  void Advance(float t) override;
  // "Direction": MoveOffset, where the picture is read from (it shows moved by −MoveOffset).
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;

  MediaParamT<int32_t> MoveMode{0};
  UINTSclaleTo<float> Distance2{0, 0.0002f, 0.0f};
  float MoveOffset[2] = {0, 0};
};

}  // namespace gk
