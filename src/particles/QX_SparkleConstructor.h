#pragma once
// Sparkles: drifting sprites whose size follows their pulsing alpha; one that fades out starts again
// somewhere else.
#include "particles/QX_ParticleSystemCtrl.h"

namespace gk {

class QX_SparkleConstructor : public QX_ParticleSystemCtrl {
 public:
  QX_SparkleConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  void InitParticle(SpriteParticle& p) override;
  void UpdateParticle(SpriteParticle& p) override;

  const char16_t* ClassName() const override { return u"QX_SparkleConstructor"; }
  void TransferBody(FieldIO& io, uint32_t version) override { TransferSpriteBase(io); }

 protected:
  QX_SparkleConstructor(const QX_SparkleConstructor& other) = default;
};

}  // namespace gk
