#pragma once
// One sprite of a sprite particle system: where it is, how big, which part of the texture it shows,
// how visible it is, and a block of per-kind state. The kinds name the words of the block they use
// (Heading, Velocity, Sway, Spin, Phase, Root, ...) through the accessors below.
#include <cstdint>

#include "params/MediaDirection.h"  // kPi
#include "platform/math/Matrix.h"

namespace gk {

struct SpriteParticle {
  // Six leading per-kind words: flows keep Heading in 0..2 and Sway in 5, the swimmers and drifters
  // their Velocity in 3..5, grass its Phase in 4 and Root in 5.
  Vector3 heading{0, 0, 0};   // words 0..2
  Vector3 velocity{0, 0, 0};  // words 3..5
  Vector3 position{100, 100, 0};
  float sizeFactor = 1;
  // Sixteen per-kind words; the fog keeps its spin here (cosine and sine of its angle).
  float block[16] = {};
  float vRange[2] = {0, 1};
  float uRange[2] = {0, 1};
  float halfWidth = 0;
  float halfHeight = 0;
  float aspect = 1;
  Vector3 right{1, 0, 0};
  Vector3 up{0, 1, 0};
  float alphaFactor = 1;
  float alphaVelocity = 0;
  uint32_t colour = 0xFFFFFFFF;
  // After AlphaFactor: two floats (LastTurn, LastSwayChange, LastDrift or Mark; Wait), the edge's
  // BoundSide, ReEntered, DelayUntil, DelayClock and Waiting.
  float timeA = 0;
  float timeB = 0;
  int32_t boundSide = -1;
  uint32_t reEntered = 0;
  float delayUntil = 0;
  float delayClock = 0;
  uint8_t waiting = 0;

  float& Sway() { return velocity.z; }   // word 5
  float& Phase() { return velocity.y; }  // word 4
  float& Root() { return velocity.z; }   // word 5
};

// v turned about z by the angle whose cosine and sine are c and s, as a row vector times the rotation:
// (x·c − y·s, x·s + y·c, z).
inline Vector3 RotateZ(const Vector3& v, float c, float s) {
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

}  // namespace gk
