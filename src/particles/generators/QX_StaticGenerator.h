#pragma once
// Generators placed at one point of the slide. QX_StaticGenerator holds the emitter position;
// QX_ParticleOriginGenerator emits puffs from it at a rate that follows the timeline's opacity, each
// puff a small body moved by its list of actions (move, grow, fade in, fade out, spin).
#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "params/MediaDirection.h"
#include "particles/generators/QX_ParticleGenerator.h"

namespace gk {

struct EmitterParticle;

// The parameters of a puff's action (no action has more than two).
using ActionKeys = std::array<float, 2>;
// One step of a puff's action with its keys.
using ParticleActionFunction = void (*)(EmitterParticle& puff, float dt, const ActionKeys& keys);

struct ParticleAction {
  ActionKeys keys{};
  ParticleActionFunction function = nullptr;
};

// Position += dt × Velocity + dt² / 2 × Acceleration; Velocity += dt × Acceleration.
void MoveAction(EmitterParticle& puff, float dt, const ActionKeys& keys);
// Size += k × dt.
void GrowAction(EmitterParticle& puff, float dt, const ActionKeys& keys);
// While more than t seconds of life are left: Alpha += k × dt.
void FadeInAction(EmitterParticle& puff, float dt, const ActionKeys& keys);
// Once fewer than t seconds of life are left: Alpha -= k × dt.
void FadeOutAction(EmitterParticle& puff, float dt, const ActionKeys& keys);
// Right and Up turn about z by d degrees per second.
void SpinAction(EmitterParticle& puff, float dt, const ActionKeys& keys);

struct EmitterParticle {
  float life = -1;  // seconds left; the puff ends below 0
  Vector3 position;
  Vector3 velocity{0, -200, 0};
  Vector3 acceleration;
  Vector3 right{1, 0, 0};
  Vector3 up{0, 1, 0};
  float size = 100;
  float alpha = 1;
  // Applied in order every step; puffs are made often, so their actions live in place.
  std::array<ParticleAction, 5> actions{};
  uint32_t actionCount = 0;
  void AddAction(ParticleActionFunction function, ActionKeys keys = {}) {
    if (actionCount < actions.size()) actions[actionCount++] = {keys, function};
  }
};

class QX_StaticGenerator : public QX_TexParticleGenerator {
 public:
  QX_StaticGenerator();

  const char16_t* ClassName() const override { return u"QX_StaticGenerator"; }
  // float32 EmitterPosition x, y, z; then the "QX_TexParticleGenerator" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<Vector3> EmitterPosition;

 protected:
  QX_StaticGenerator(const QX_StaticGenerator& other) = default;
  // The complete "QX_StaticGenerator" record inside a kind's.
  void TransferStaticRecord(FieldIO& io);

 private:
  uint32_t staticVersion_ = 1;
};

class QX_ParticleOriginGenerator : public QX_StaticGenerator {
 public:
  // More puffs than this are never alive at once, whatever the rate.
  static constexpr size_t kMaxPuffs = 16384;

  QX_ParticleOriginGenerator();

  // Ages and moves every puff by dt (the dead ones go), then emits the puffs due.
  void EmitDue(float dt);
  // A puff at the emitter that lives OriginLife and flies at 100 pixels per second in a random
  // direction of the sector.
  virtual EmitterParticle NewPuff();

  UINTSclaleTo<float> OriginLife{0, 0.04f, 0.0f};
  MediaParamT<uint32_t> OriginRate{0};
  MediaParamT<uint32_t> PuffSize{0};
  MediaSector EmitSector;
  MediaSpeedParam GeneratorSpeed{0, 0.02f, 0.0f};
  std::list<EmitterParticle> Puffs;
  float EmitCarry = 0;

 protected:
  QX_ParticleOriginGenerator(const QX_ParticleOriginGenerator& other) = default;
  // The origin values (OriginLife, OriginRate, PuffSize, the sector's angle, GeneratorSpeed, the
  // emitter position), then the "QX_TexParticleGenerator" record: no header of their own.
  void TransferOriginValues(FieldIO& io);
};

}  // namespace gk
