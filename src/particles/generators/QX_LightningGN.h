#pragma once
// Lightning: a branching bolt from Start to End. The bolt is a random polyline made by repeated
// midpoint displacement and smoothed by corner cutting; branches leave it at random points and branch
// again, up to three levels. A new bolt is made each time the timeline turns visible; it grows from
// its start while fading in, flickers while shown and fades out. Drawn as a core and a glow layer.
#include <array>
#include <vector>

#include "params/FractalNoise.h"
#include "particles/generators/QX_ParticleGenerator.h"

namespace gk {

class QX_StringGenerator : public QX_TexParticleGenerator {
 public:
  QX_StringGenerator();

  const char16_t* ClassName() const override { return u"QX_StringGenerator"; }
  // float32 Start x, y, z; float32 End x, y, z; the "QX_TexParticleGenerator" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<Vector3> Start;
  MediaParamT<Vector3> End;

 protected:
  QX_StringGenerator(const QX_StringGenerator& other) = default;
  void TransferStringRecord(FieldIO& io);

 private:
  uint32_t stringVersion_ = 1;
};

class QX_LightningGN : public QX_StringGenerator {
 public:
  // Bounds that keep odd settings in memory and time: points of all paths of one bolt together, and
  // branches per level.
  static constexpr size_t kMaxBoltPoints = 8192;
  static constexpr uint32_t kMaxBranches = 256;
  // The most passes of the main bolt that its point budget holds: (2 << passes) + 1 points.
  static constexpr uint32_t kMaxGenerations = 11;

  struct PathPoint;
  using Path = std::vector<PathPoint>;
  struct PathPoint {
    Vector3 position;
    float width = 1;
    float intensity = 1;
    Path branch;  // the branch that leaves here; empty when none
  };
  struct PlanEntry {
    int32_t pointIndex = -1;
    std::vector<PlanEntry> children;
  };

  QX_LightningGN();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  // The timeline restarts; the clocks go back to 0 and the bolt stays.
  void Restart() override;

  void InitRenderData(QX_ParticlesObj& object) override;
  void AdvanceParticles(float time, QX_ParticlesObj& object) override;
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override;

  const char16_t* ClassName() const override { return u"QX_LightningGN"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  void BuildBolt();
  void BuildPath(const Vector3& start, const Vector3& end, Path& path, uint32_t passes, float width,
                 std::vector<PlanEntry>& plan, float intensity);
  float Brightness(float intensity) const;
  void WriteBolt(QX_ParticlesObj& object);

  MediaParamT<uint32_t> CoreWidth{0};
  MediaParamT<uint32_t> Generations{0};
  UINTSclaleTo<float> Jaggedness{0, 0.004f, 0.0f};
  MediaParamT<uint32_t> Seed{0};
  UINTSclaleTo<float> BranchLength{0, 0.01f, 0.0f};
  UINTSclaleTo<float> BranchAngle{0, 0.015707964f, 0.0f};
  UINTSclaleTo<float> TaperStart{0, -0.01f, 1.0f};
  MediaParamT<uint32_t> Branches1{0}, Branches2{0}, Branches3{0};
  UINTSclaleTo<float> Flicker{0, 0.01f, 0.0f};
  MediaParamT<uint32_t> GlowWidth{0};
  MediaParamT<int32_t> VaryShape{0};
  // The older timeline layout of version-1 records, kept to be written back.
  std::array<uint32_t, 7> OldTimeline{};

  // Run time.
  Path Bolt;
  float ClockMs = 0, LastTime = 0;
  bool Armed = false;

 protected:
  QX_LightningGN(const QX_LightningGN& other) = default;
  int64_t EffectId() const override { return generator_effects::kLightning; }
  bool AlwaysThroughEffect() const override { return true; }
  // A version-1 record's older timeline values put into the timeline of a render object's copy.
  void ApplyOldTimeline();

 private:
  size_t pointBudget_ = kMaxBoltPoints;
};

}  // namespace gk
