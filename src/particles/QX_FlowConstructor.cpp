/*
 * Moves sprites along a stream. RecomputeStream turns Direction and FlowSpeed into a stream vector
 * and a sideways axis. InitParticle scatters the sprites with a random sway and sets their axes by
 * Orientation. UpdateParticle moves each sprite by stream plus sway, lets the four edges handle
 * sprites that leave, and now and then draws a new sway. Rain turns its drops a further fixed
 * amount and pulses their alpha apart from the alpha the edges use.
 */
#include "particles/QX_FlowConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "platform/math/Angle.h"

namespace gk {

namespace {
// A rain drop's visibility as its edges see it, kept apart from its pulsing alpha.
float& EdgeAlpha(SpriteParticle& p) {
  return p.block[0];
}

// The fixed turn of a rain drop's axes: 3π/2 about z.
constexpr float kDropAngle = 4.712389f;
}  // namespace

QX_FlowConstructor::QX_FlowConstructor() {
  recordVersion = 4;
  AttachEdges();
  directionListener_ = std::make_unique<QX_FunLightCtrl<uint32_t, QX_FlowConstructor>>(
      direction, &QX_FlowConstructor::OnDirection, *this);
  RecomputeStream();
}

QX_FlowConstructor::QX_FlowConstructor(const QX_FlowConstructor& other)
    : QX_ParticleSystemCtrl(other),
      direction(other.direction),
      swayAmount(other.swayAmount),
      swayRate(other.swayRate),
      flowSpeed(other.flowSpeed),
      orientation(other.orientation),
      edges(other.edges),
      flowVersion_(other.flowVersion_),
      storedOrientationFlag_(other.storedOrientationFlag_) {
  // The edges copied from other are bound again to this object, and a new listener is made on this
  // copy's direction.
  AttachEdges();
  directionListener_ = std::make_unique<QX_FunLightCtrl<uint32_t, QX_FlowConstructor>>(
      direction, &QX_FlowConstructor::OnDirection, *this);
  RecomputeStream();
}

QX_FlowConstructor::~QX_FlowConstructor() = default;

std::unique_ptr<QX_ABObj_Constructor> QX_FlowConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_FlowConstructor(*this));
}

void QX_FlowConstructor::AttachEdges() {
  for (int32_t side = 0; side < 4; ++side) edges[side].SetSide(side, *this);
}

void QX_FlowConstructor::RecomputeStream() {
  // 90 degrees gives θ of 270°, so cos is 0 and sin is −1.
  const float theta = Radians(360.0f - static_cast<float>(direction.value));
  streamCos = std::cos(theta);
  streamSin = std::sin(theta);
  stream = RotateZ({flowSpeed, 0, 0}, streamCos, streamSin);
  across = RotateZ({0, 1, 0}, streamCos, streamSin);
}

uint32_t QX_FlowConstructor::ParticleCount() const {
  // Counts of 0 and 1 are returned as they are. Above that, count 40 at opacity 0.25 gives 10, and
  // the result never exceeds count.
  if (count.value < 2) return count.value;
  const float shown = Timeline().OpacityFactor() * static_cast<float>(count.value);
  return shown <= 0 ? 0 : static_cast<uint32_t>(std::min(shown, static_cast<float>(count.value)));
}

void QX_FlowConstructor::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "Direction", direction);
  TransferSetValue(io, "SwayAmount", swayAmount);
  TransferSetValue(io, "SwayRate", swayRate);
  io.Float("FlowSpeed", flowSpeed);
  if (version == 2) {
    // Version 2 stores orientation as a plain int. The int that was read is written back unchanged
    // unless its zero or nonzero state no longer matches orientation. On reading, any nonzero
    // value maps to 1.
    if (!io.Reading() && (storedOrientationFlag_ != 0) != (orientation.value != 0))
      storedOrientationFlag_ = orientation.value;
    io.Int("Orientation", storedOrientationFlag_);
    if (io.Reading()) orientation.value = storedOrientationFlag_ != 0 ? 1 : 0;
  } else if (version > 2) {
    TransferValue(io, "Orientation", orientation);
  }
  // Edges appear from version 4; records below version 2 have no orientation either.
  if (version > 3) {
    static const char* const kNames[4] = {"EdgeTop", "EdgeBottom", "EdgeLeft", "EdgeRight"};
    for (int side = 0; side < 4; ++side) TransferItem(io, kNames[side], edges[side]);
  }
  TransferSpriteBase(io);
}

void QX_FlowConstructor::TransferFlowRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_FlowConstructor", flowVersion_,
                 [&](uint32_t v) { QX_FlowConstructor::TransferBody(io, v); });
}

void QX_FlowConstructor::InitParticle(SpriteParticle& p) {
  p.Sway() = RandomUnit() * 2.0f - 1.0f;
  // The heading parts multiply the stream's x and y in UpdateParticle.
  p.heading = {1, 1, 0};
  p.velocity.x = p.velocity.y = 0;
  p.position = RandomPointInBounds();
  SetParticleSize(p);
  SetParticleColour(p);
  if (orientation.value == 1) {
    p.right = RotateZ({1, 0, 0}, streamCos, streamSin);
    p.up = RotateZ({0, 1, 0}, streamCos, streamSin);
  } else if (orientation.value == 0) {
    p.right = {1, 0, 0};
    p.up = {0, 1, 0};
  }
}

void QX_FlowConstructor::UpdateParticle(SpriteParticle& p) {
  const float sway = swayAmount.Scaled();
  // The displacement is stream times heading plus sway along the across axis, all times
  // sizeFactor, so larger sprites move faster.
  const float dx = (across.x * p.Sway() * sway + stream.x * p.heading.x) * p.sizeFactor;
  const float dy = p.sizeFactor * (stream.y * p.heading.y + sway * (p.Sway() * across.y));
  // Waiting sprites stay put but still go through the edges and orientation.
  if (!p.waiting) {
    p.position.x += frameStep * dx;
    p.position.y += frameStep * dy;
  }
  // Edges are tried top, bottom, left, then right; the first whose Check returns true stops the
  // rest.
  for (const QX_BoundControl& edge : edges)
    if (edge.Check(p)) break;
  // Orientations 2 and 3 mirror the sprite each frame by the sign of its horizontal or vertical
  // motion. Orientations 0 and 1 keep the axes set at start.
  if (orientation.value == 2) {
    p.right = {dx < 0 ? -1.0f : 1.0f, 0, 0};
    p.up = {0, 1, 0};
  } else if (orientation.value == 3) {
    p.right = {1, 0, 0};
    p.up = {0, dy < 0 ? -1.0f : 1.0f, 0};
  }
  // A rate of 0 makes the interval endless: the sway keeps its start value.
  if (1.0f / swayRate.Scaled() < animTime - p.timeA) {
    p.timeA = animTime;
    // With a scaled rate of 2, a check comes every 0.5 of animation time and draws a new sway half
    // the time.
    if (Rand15() & 1) p.Sway() = RandomRange(-1, 1);
  }
  SetParticleColour(p);
}

QX_RainConstructor::QX_RainConstructor() {
  recordVersion = 1;
  direction.SetValue(270);
  flowSpeed = 2000;
  orientation.SetValue(1);
  sizeMin = 0.5f;
  sizeMax = 1;
  // The base constructor computed the stream from its own defaults; this recomputes it for 270 and
  // 2000.
  RecomputeStream();
}

std::unique_ptr<QX_ABObj_Constructor> QX_RainConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_RainConstructor(*this));
}

void QX_RainConstructor::InitParticle(SpriteParticle& p) {
  QX_FlowConstructor::InitParticle(p);
  p.alphaFactor = RandomRange(0, 1);
  // Size and colour are set again once the random alpha is in place.
  SetParticleSize(p);
  SetParticleColour(p);
  if (orientation.value == 1) {
    p.right = RotateZ({1, 0, 0}, streamCos, streamSin);
    p.up = RotateZ({0, 1, 0}, streamCos, streamSin);
    // After the stream's turn, each drop gets the fixed 3π/2 turn.
    const float c = std::cos(kDropAngle), s = std::sin(kDropAngle);
    p.right = RotateZ(p.right, c, s);
    p.up = RotateZ(p.up, c, s);
  } else if (orientation.value == 0) {
    p.right = {1, 0, 0};
    p.up = {0, 1, 0};
  }
  // A drop that starts again leaves whatever edge was handling it.
  EdgeAlpha(p) = 1;
  p.boundSide = -1;
  p.reEntered = 0;
  p.waiting = 0;
}

void QX_RainConstructor::UpdateParticle(SpriteParticle& p) {
  // The edges fade and wrap the drop on a visibility of their own, so they never touch its alpha.
  const float alpha = p.alphaFactor;
  p.alphaFactor = EdgeAlpha(p);
  QX_FlowConstructor::UpdateParticle(p);
  EdgeAlpha(p) = p.alphaFactor;
  p.alphaFactor = alpha;
  // Pulse works on the drop's own alpha, which was restored just before.
  Pulse(p, true);
  SetParticleColour(p);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_FlowConstructor, "QX_FlowConstructor");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_RainConstructor, "QX_RainConstructor");

}  // namespace gk
