#pragma once
// Particles of the generators and the processes that drive them. A process particle carries three
// channels (age, size factor, alpha factor) and a list of processes applied in order every step; a
// process may end the particle (its age reached 1).
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "platform/math/Matrix.h"

namespace gk {

enum ParticleChannel : uint32_t { kChannelAge = 0, kChannelSize = 1, kChannelAlpha = 2, kChannelCount = 3 };

struct ProcessParticle;

class PProcess {
 public:
  virtual ~PProcess() = default;
  // One step of dt seconds; false ends the particle.
  virtual bool Apply(float dt, ProcessParticle& particle) = 0;
  virtual std::unique_ptr<PProcess> Clone() const = 0;
};

struct ProcessParticle {
  ProcessParticle() = default;
  // A copy has the same positions and channels and a clone of every process, in order.
  ProcessParticle(const ProcessParticle& other);
  ProcessParticle& operator=(const ProcessParticle& other);
  ProcessParticle(ProcessParticle&&) = default;
  ProcessParticle& operator=(ProcessParticle&&) = default;

  Vector3 position;
  Vector3 origin;  // where it was born
  float channels[kChannelCount] = {0, 0, 0};
  std::vector<std::unique_ptr<PProcess>> processes;
};

// Ages the particle by Rate per second; it ends when its age reaches 1.
class PLifeConst : public PProcess {
 public:
  explicit PLifeConst(float rate = 0) : rate(rate) {}
  bool Apply(float dt, ProcessParticle& particle) override;
  std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PLifeConst>(*this); }
  float rate;
};

// Changes a channel by Rate per second while the age lies strictly between Start and End.
class PSteady : public PProcess {
 public:
  PSteady(uint32_t channel = 0, float start = 0, float end = 0, float rate = 0)
      : channel(channel), start(start), end(end), rate(rate) {}
  bool Apply(float dt, ProcessParticle& particle) override;
  std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PSteady>(*this); }
  uint32_t channel;
  float start, end, rate;
};

// Sets a channel to Base on about two of three firings and to 1 to 1.5 times Base on the others; a
// plain firing waits 0.2 to 2.5 s for the next, a bright one 0.2 s. Fires on its first step.
class PTwinkle : public PProcess {
 public:
  PTwinkle(uint32_t channel = 0, float base = 1) : channel(channel), base(base) {}
  bool Apply(float dt, ProcessParticle& particle) override;
  std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PTwinkle>(*this); }
  uint32_t channel;
  float elapsed = 0;
  float base;
  float period = 0;
};

// Moves the particle with a velocity under a constant acceleration.
class PKinetic : public PProcess {
 public:
  PKinetic(const Vector3& velocity = {}, const Vector3& acceleration = {})
      : velocity(velocity), acceleration(acceleration) {}
  bool Apply(float dt, ProcessParticle& particle) override;
  std::unique_ptr<PProcess> Clone() const override { return std::make_unique<PKinetic>(*this); }
  Vector3 velocity;
  Vector3 acceleration;
};

// Every process in order (none skipped); true only if all of them returned true.
bool ApplyProcesses(ProcessParticle& particle, float dt);
// Steps every particle; those that end are removed.
void AdvanceParticleList(std::list<ProcessParticle>& list, float dt);

}  // namespace gk
