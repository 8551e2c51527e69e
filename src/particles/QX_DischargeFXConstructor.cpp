/*
 * Builds a lightning bolt as a chain of sprites, one per segment. GeneratePath lays a jagged chain
 * from StartPoint to EndPoint, and InitParticle fills both paths A and B. PreAdvance rewinds the
 * segment cursor and, every 0.1 of animation time, copies B into A and draws a new B.
 * UpdateParticle gives the frame's k-th sprite segment k, blended from A towards B, so a frame's
 * sprites must be updated in order after one PreAdvance.
 */
#include "particles/QX_DischargeFXConstructor.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "particles/KindEffects.h"
#include "platform/math/Vector.h"
#include "scene/DeviceResources.h"

namespace gk {
namespace {

// A vector of (almost) zero length, or of no finite length, normalises to zero; the others are scaled by
// the reciprocal of their length (not Vec3Normalize, which divides and keeps tiny vectors).
Vector3 Normalised(const Vector3& v) {
  // When the length is 1e-6 or less, infinite or NaN, the result is the zero vector, so a
  // degenerate direction gives no axis instead of huge or NaN parts.
  const float l = Vec3Length(v);
  return l > 1e-6f && std::isfinite(l) ? Vec3Scale(v, 1.0f / l) : Vector3{};
}

}  // namespace

QX_DischargeFXConstructor::QX_DischargeFXConstructor() {
  recordVersion = 1;
  effectLink.key = {u"common_res.dll", 97};
  sizeScale.SetValue(50);
  blendMode.SetValue(1);
  colour.SetValue(0x00FFFFCC);
  glowColour.SetValue(0x00FF9900);
}

std::unique_ptr<QX_ABObj_Constructor> QX_DischargeFXConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_DischargeFXConstructor(*this));
}

void QX_DischargeFXConstructor::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "StartPoint", startPoint);
  TransferValue(io, "EndPoint", endPoint);
  TransferSetValue(io, "Jitter", jitter);
  TransferValue(io, "BoltStyle", boltStyle);
  TransferSetValue(io, "FlipInterval", flipInterval);
  TransferSetValue(io, "MorphSpeed", morphSpeed);
  TransferGlowRecord(io);
}

void QX_DischargeFXConstructor::LoadEffect() {
  // Whatever effect the link names, the bolt glows through our glow effect.
  effect = CreateKindEffect(kGlowEffectKey);
  texture.key = {u"common_res.dll", boltStyle.value != 0 ? 95 : 98};
  spriteTexture = GetTextureSet(texture.key).Current();
  glowTexture = GetTextureSet(secondTexture.key).Current();
  // Without a glow image of its own the bolt glows with its sprite image.
  if (!glowTexture) glowTexture = spriteTexture;
}

void QX_DischargeFXConstructor::GeneratePath(std::vector<BoltSegment>& path) const {
  const uint32_t n = static_cast<uint32_t>(path.size());
  if (n == 0) return;
  const uint32_t total = n;
  Vector3 p = startPoint.value;
  const Vector3 d = Vec3Subtract(endPoint.value, startPoint.value);
  // A line from (0,0) to (3,4) gives (4,-3,0)/5 = (0.8,-0.6,0), square to the line in the xy
  // plane; a line with no xy extent gives zero.
  const Vector3 across = Normalised({d.y, -d.x, 0});
  const float j = jitter.Scaled();
  for (uint32_t i = 0; i < n; ++i) {
    const Vector3 r = Vec3Subtract(endPoint.value, p);
    const uint32_t left = total - i;
    // The remaining distance is split over the segments still to go: 8 units with 4 segments left
    // gives 2. Jitter turns the segment off the straight line, so the next step measures again
    // from where this one ended.
    const float step = Vec3Length(r) / static_cast<float>(left);
    Vector3 w = r;
    // The last segment is not jittered: with one segment left, step is |r| and the direction is r
    // itself, so q lands exactly on EndPoint.
    if (i + 1 != total) {
      const float a1 = RandomRange(-j, j);
      const float a2 = RandomRange(-j, j);
      w = {r.x + a1 * r.y, r.y + a2 * r.x, 2 * r.z};
    }
    BoltSegment& s = path[i];
    s.direction = Normalised(w);
    s.across = across;
    const Vector3 q = Vec3Add(p, Vec3Scale(s.direction, step));
    s.position = Vec3Scale(Vec3Add(p, q), 0.5f);
    s.length = step;
    p = q;
  }
}

void QX_DischargeFXConstructor::InitParticle(SpriteParticle&) {
  const uint32_t n = LimitedCount();
  // Every call resizes both paths to LimitedCount and draws them again, whatever particle it is
  // given.
  pathA.assign(n, BoltSegment{});
  pathB.assign(n, BoltSegment{});
  GeneratePath(pathA);
  GeneratePath(pathB);
}

void QX_DischargeFXConstructor::PreAdvance() {
  segmentCursor = 0;
  // Setting lastRegen to now also restarts UpdateParticle's morph fraction at 0.
  if (animTime - lastRegen > 0.1f) {
    lastRegen = animTime;
    pathA = pathB;
    GeneratePath(pathB);
  }
}

void QX_DischargeFXConstructor::UpdateParticle(SpriteParticle& p) {
  const uint32_t k = segmentCursor;
  if (k >= pathA.size() || k >= pathB.size()) {
    // A particle kept after the count went down: it is neither written nor drawn.
    ++segmentCursor;
    return;
  }
  const float f = (animTime - lastRegen) * morphSpeed.Scaled();
  const BoltSegment& a = pathA[k];
  const BoltSegment& b = pathB[k];
  auto mix = [f](const Vector3& x, const Vector3& y) { return Vec3Lerp(x, y, f); };
  p.heading = {};
  p.velocity = {};
  p.position = mix(a.position, b.position);
  p.right = mix(a.direction, b.direction);
  p.up = mix(a.across, b.across);
  // Half the blended length: lengths 10 and 14 at f 0.5 blend to 12, which gives 6.
  p.halfWidth = (a.length + (b.length - a.length) * f) * 0.5f;
  p.halfHeight = static_cast<float>(sizeScale.value) * 0.5f;
  // Once more than FlipInterval has passed since this sprite's last re-draw, it takes the top or
  // bottom half of the v range at random, and a second random bit swaps the ends so the image is
  // flipped.
  if (flipInterval.Scaled() < lastTime - LastFlip(p)) {
    LastFlip(p) = lastTime;
    if (Rand15() & 1)
      p.vRange[0] = 0, p.vRange[1] = 0.5f;
    else
      p.vRange[0] = 0.5f, p.vRange[1] = 1;
    if (Rand15() & 1) std::swap(p.vRange[0], p.vRange[1]);
  }
  // Inner segments use u only from 0.195 to 0.805. The first segment keeps the image's start edge
  // and the last keeps its end edge.
  p.uRange[0] = k == 0 ? 0.0f : 0.195f;
  p.uRange[1] = k + 1 == pathA.size() ? 1.0f : 0.805f;
  ++segmentCursor;
  SetParticleColour(p);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_DischargeFXConstructor, "QX_DischargeFXConstructor");

}  // namespace gk
