/*
 * Steps generator particles through their processes. Each step applies a particle's processes in
 * order, and AdvanceParticleList erases a particle when any process returns false. Copies clone
 * each process, so a copy's timers and velocities evolve apart from the original's.
 */
#include "particles/ParticleProcess.h"

#include "params/Random.h"

namespace gk {

ProcessParticle::ProcessParticle(const ProcessParticle& other)
    : position(other.position), origin(other.origin) {
  for (uint32_t c = 0; c < kChannelCount; ++c) channels[c] = other.channels[c];
  processes.reserve(other.processes.size());
  for (const auto& process : other.processes)
    if (process) processes.push_back(process->Clone());
}

ProcessParticle& ProcessParticle::operator=(const ProcessParticle& other) {
  // Copies then move-assigns, so the old process list is replaced as a whole.
  if (this != &other) *this = ProcessParticle(other);
  return *this;
}

bool PLifeConst::Apply(float dt, ProcessParticle& particle) {
  float& age = particle.channels[kChannelAge];
  age = age + rate * dt;
  // Example: rate 0.5 reaches age 1 after 2 s of steps and ends the particle.
  return age < 1.0f;
}

bool PSteady::Apply(float dt, ProcessParticle& particle) {
  const float age = particle.channels[kChannelAge];
  // A channel number beyond the three channels changes nothing.
  if (channel < kChannelCount && start < age && age < end) particle.channels[channel] += rate * dt;
  return true;
}

bool PTwinkle::Apply(float dt, ProcessParticle& particle) {
  elapsed += dt;
  // Because the period starts at 0, the first step with a positive dt fires.
  if (period < elapsed) {
    const int r = Rand15();
    float value;
    if (r % 3 != 0) {
      value = base;
      period = RandomRange(0.2f, 2.5f);
    } else {
      value = base * RandomRange(1.0f, 1.5f);
      period = 0.2f;
    }
    if (channel < kChannelCount) particle.channels[channel] = value;
    elapsed = 0;
  }
  return true;
}

bool PKinetic::Apply(float dt, ProcessParticle& particle) {
  Vector3& p = particle.position;
  // Constant-acceleration step: position gains v dt + a dt² / 2, then velocity gains a dt.
  p.x += dt * velocity.x + dt * (dt * (acceleration.x * 0.5f));
  p.y += dt * velocity.y + dt * (dt * (acceleration.y * 0.5f));
  p.z += dt * velocity.z + dt * (dt * (acceleration.z * 0.5f));
  velocity.x += dt * acceleration.x;
  velocity.y += dt * acceleration.y;
  velocity.z += dt * acceleration.z;
  return true;
}

bool ApplyProcesses(ProcessParticle& particle, float dt) {
  bool alive = true;
  for (auto& process : particle.processes)
    if (process && !process->Apply(dt, particle)) alive = false;
  return alive;
}

void AdvanceParticleList(std::list<ProcessParticle>& list, float dt) {
  for (auto it = list.begin(); it != list.end();) {
    if (ApplyProcesses(*it, dt))
      ++it;
    else
      it = list.erase(it);
  }
}

}  // namespace gk
