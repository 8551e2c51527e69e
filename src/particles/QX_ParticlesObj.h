#pragma once
// The render object of the particle generators: batches of sprites that the generator writes each frame
// (one sprite array per batch, with the number of sprites written into it), advanced and drawn by the
// generator itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "params/QX_ABObj.h"
#include "particles/SpriteGeometry.h"

namespace gk {

class QX_ParticlesObj;

// What a generator constructor does for its render object.
class ParticleGenerator {
 public:
  virtual ~ParticleGenerator() = default;
  // Resolves textures and effect and sizes the batches.
  virtual void InitRenderData(QX_ParticlesObj& object) = 0;
  virtual void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) = 0;
  virtual void AdvanceParticles(float time, QX_ParticlesObj& object) = 0;
  virtual bool GeneratorNeedsSceneTexture() const { return false; }
};

class QX_ParticlesObj : public QX_ABObj {
 public:
  // owner must be a ParticleGenerator; its InitRenderData runs at once.
  explicit QX_ParticlesObj(std::unique_ptr<QX_ABObj_Constructor> owner);
  ~QX_ParticlesObj() override;

  void Render(QX_2D_Light& scene) override;
  void SyncBounds() override {}
  bool NeedsSceneTexture() const override;
  bool HitTest(float x, float y) const override;
  void Advance(float time) override;

  // Batch i holds at least n sprites (capacity only grows); n sprites will be drawn. Nothing for an
  // index that is not a batch.
  void EnsureBatch(uint32_t i, uint32_t n);
  // The vertices of batch i for writing; null when i is not a batch or it has none.
  DX_V::PCT* LockBatch(uint32_t i);
  void UnlockBatch(uint32_t i);

  std::vector<QX_SpriteArrayT> batches;
  std::vector<uint32_t> counts;

 private:
  ParticleGenerator* generator;
};

}  // namespace gk
