#pragma once
// Painted generators: a list of dots placed in the authoring tool that the player only shows.
// QX_AirBrush writes one quad per dot; QX_Bling makes every dot a glint that grows, spins and shrinks
// in two colours; QX_CustomAirBrush draws the dots with an animated image of their own;
// QX_TwinklingStars lets each dot twinkle.
#include "params/UINTSclaleTo.h"
#include "particles/generators/QX_ParticleGenerator.h"

namespace gk {

class QX_AirBrush : public QX_TexParticleGenerator {
 public:
  QX_AirBrush();

  // Textures and effect, one batch, and the dots written once.
  void InitRenderData(QX_ParticlesObj& object) override;
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;
  void AddDot(const Vector3& position) override;

  const char16_t* ClassName() const override { return u"QX_AirBrush"; }
  // uint32 DotSize; the dots; then the "QX_TexParticleGenerator" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // One quad per dot: DotSize × size wide, DotAspect times as high, in Colour1 with Opacity1 times
  // the dot's alpha.
  void WriteDots();

  MediaParamT<uint32_t> DotSize{0};
  float DotAspect = 1;
  std::list<ProcessParticle> Dots;

 protected:
  QX_AirBrush(const QX_AirBrush& other) = default;
  void TransferAirBrushRecord(FieldIO& io);
  // A dot at `position`, size 1 and alpha 1, without processes.
  static ProcessParticle NewDot(const Vector3& position);
  // The render object's copy keeps no more dots than one batch draws, and fewer when they are large
  // (CoverageLimit); the stored record keeps them all.
  void LimitDots();

 private:
  uint32_t airBrushVersion_ = 1;
};

class QX_Bling : public QX_AirBrush {
 public:
  QX_Bling();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // Two batches; every dot becomes a glint at a random point of its life.
  void InitRenderData(QX_ParticlesObj& object) override;
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  // Both layers into the mask ("JoinMask"), then the mask over the scene.
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;
  void AddDot(const Vector3& position) override;

  const char16_t* ClassName() const override { return u"QX_Bling"; }
  // uint32 LifeSpeed, ShrinkTime, GrowTime; from version 2 SpinSpeed and MinSize; "QX_AirBrush".
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Gives the dot its life: the size rises from 0 to 1 over GrowTime and falls back over ShrinkTime.
  // Returns the life in seconds (GrowTime + ShrinkTime).
  float SetUpGlint(ProcessParticle& p) const;

  MediaSpeedParam LifeSpeed{0, 0.02f, 0.0f};
  TimeParam GrowTime{0};
  TimeParam ShrinkTime{0};
  MediaSpeedParam SpinSpeed{0, 0.02f, 0.0f};
  UINTSclaleTo<float> MinSize{0, 0.01f, 0.0f};

 protected:
  QX_Bling(const QX_Bling& other) = default;
  bool AlwaysThroughEffect() const override { return true; }
};

class QX_CustomAirBrush : public QX_AirBrush {
 public:
  QX_CustomAirBrush();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // As the air brush, then the brush image's frames and aspect.
  void InitRenderData(QX_ParticlesObj& object) override;
  // The brush image's frames follow AnimSpeed's clock.
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;

  const char16_t* ClassName() const override { return u"QX_CustomAirBrush"; }
  // file link BrushImage; uint32 AnimSpeed; "QX_AirBrush".
  void TransferBody(FieldIO& io, uint32_t version) override;

  QX_ImageFileLink BrushImage;
  MediaSpeedParam AnimSpeed{0, 0.01f, 0.0f};
  TextureSet Frames;
  float LastSwitch = 0;

 protected:
  QX_CustomAirBrush(const QX_CustomAirBrush& other) = default;
};

class QX_TwinklingStars : public QX_AirBrush {
 public:
  QX_TwinklingStars();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // As the air brush; stars read from a document that have no twinkle get one.
  void InitRenderData(QX_ParticlesObj& object) override;
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  void AddDot(const Vector3& position) override;

  const char16_t* ClassName() const override { return u"QX_TwinklingStars"; }
  // uint32 TwinkleSpeed; "QX_AirBrush".
  void TransferBody(FieldIO& io, uint32_t version) override;

  // A star's size and alpha from two draws (0.5 to 1) and its twinkle.
  static void GiveTwinkle(ProcessParticle& p);

  MediaSpeedParam TwinkleSpeed{0, 0.01f, 1.0f};

 protected:
  QX_TwinklingStars(const QX_TwinklingStars& other) = default;
};

}  // namespace gk
