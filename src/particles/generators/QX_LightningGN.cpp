/*
 * Builds and draws a lightning bolt between the Start and End points. BuildBolt plans how many
 * branches hang from each level. BuildPath then makes each path by midpoint displacement and
 * corner cutting, growing branches recursively from random points while a shared point budget
 * lasts. AdvanceParticles rebuilds the bolt each time the timeline leaves state 1. WriteBolt turns
 * every path into core quads with end caps plus glow quads, coloured by Brightness from the
 * timeline state. QX_StringGenerator supplies Start and End and writes its body as a separate
 * versioned record.
 */
#include "particles/generators/QX_LightningGN.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/FractalNoise.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "particles/EffectDrawing.h"
#include "platform/gfx/Device.h"
#include "platform/math/Vector.h"
#include "scene/QX_2D_Light.h"

namespace gk {

namespace {

// The vector turned by a right angle in the picture plane (not normalised).
Vector3 Perp(const Vector3& d) {
  // Keeps the length of d's x and y part: d = (3, 4) gives (4, -3).
  return {d.y, -d.x, 0};
}
float Sign() {
  // Takes the low bit of one draw, so each call uses up one value of the random stream.
  return (Rand15() & 1) ? -1.0f : 1.0f;
}

// Adds 2 to ends for each nonempty path and returns the segments of all paths: a 5-point path with
// one 3-point branch gives 4 + 2 = 6 segments and 4 ends.
size_t CountSegments(const QX_LightningGN::Path& path, size_t& ends) {
  if (path.empty()) return 0;
  ends += 2;
  size_t segments = path.size() - 1;
  for (const auto& point : path) segments += CountSegments(point.branch, ends);
  return segments;
}

}  // namespace

// ---- QX_StringGenerator ----

QX_StringGenerator::QX_StringGenerator() {
  recordVersion = 1;
}

void QX_StringGenerator::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "Start", Start);
  TransferValue(io, "End", End);
  TransferTexRecord(io);
}

void QX_StringGenerator::TransferStringRecord(FieldIO& io) {
  // The base body goes in its own named record with its own version, apart from the subclass
  // record's version.
  TransferRecord(io, "base", u"QX_StringGenerator", stringVersion_,
                 [&](uint32_t v) { QX_StringGenerator::TransferBody(io, v); });
}

// ---- QX_LightningGN ----

QX_LightningGN::QX_LightningGN() {
  recordVersion = 2;
}

std::unique_ptr<QX_ABObj_Constructor> QX_LightningGN::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_LightningGN(*this));
}

void QX_LightningGN::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "CoreWidth", CoreWidth);
  TransferValue(io, "Generations", Generations);
  TransferSetValue(io, "Jaggedness", Jaggedness);
  TransferValue(io, "Seed", Seed);
  TransferSetValue(io, "BranchLength", BranchLength);
  TransferSetValue(io, "BranchAngle", BranchAngle);
  TransferSetValue(io, "TaperStart", TaperStart);
  TransferValue(io, "Branches1", Branches1);
  TransferValue(io, "Branches2", Branches2);
  TransferValue(io, "Branches3", Branches3);
  // Version-1 records hold the seven old timeline values here; version 2 leaves them out.
  if (version < 2) {
    io.BeginGroup("OldTimeline");
    const char* names[7] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6"};
    for (int k = 0; k < 7; ++k) io.UInt(names[k], OldTimeline[k]);
    io.EndGroup();
  }
  TransferSetValue(io, "Flicker", Flicker);
  TransferValue(io, "GlowWidth", GlowWidth);
  TransferValue(io, "VaryShape", VaryShape);
  TransferStringRecord(io);
}

void QX_LightningGN::ApplyOldTimeline() {
  // Older records kept the cycle in their own values (thousandths of a second): the hidden and shown
  // durations' bounds and one fade time for both fades; the last two values had no use.
  QX_TimeLineControl& timeline = Timeline();
  // Each stored value is divided by 10, so 1500 becomes 150. The one stored fade time sets both
  // fades.
  timeline.hiddenDuration.min.value = OldTimeline[0] / 10;
  timeline.hiddenDuration.max.value = OldTimeline[1] / 10;
  timeline.shownDuration.min.value = OldTimeline[2] / 10;
  timeline.shownDuration.max.value = OldTimeline[3] / 10;
  timeline.fadeInTime.SetValue(OldTimeline[4] / 10);
  timeline.fadeOutTime.SetValue(OldTimeline[4] / 10);
  timeline.mode.SetValue(1);
}

std::unique_ptr<QX_ABObj> QX_LightningGN::CreateRenderObject() {
  std::unique_ptr<QX_ABObj_Constructor> copy = Clone();
  // The document keeps the record as it was read; only the playing copy takes the older values.
  if (recordVersion < 2) static_cast<QX_LightningGN&>(*copy).ApplyOldTimeline();
  return std::make_unique<QX_ParticlesObj>(std::move(copy));
}

void QX_LightningGN::Restart() {
  QX_StringGenerator::Restart();
  ClockMs = 0;
  LastTime = 0;
}

void QX_LightningGN::InitRenderData(QX_ParticlesObj& object) {
  QX_TexParticleGenerator::InitRenderData(object);
  // Built after the base InitRenderData, so a bolt exists before any frame is written.
  BuildBolt();
  PrepareMask();
  object.batches.resize(2);
  object.counts.assign(2, 0);
}

void QX_LightningGN::BuildBolt() {
  // With VaryShape 0 every build reseeds with Seed and repeats the same bolt. Otherwise the random
  // stream runs on and each bolt differs.
  if (VaryShape.value == 0) SeedRandom(Seed.value);
  Bolt.clear();
  // The budget is shared by the main path and all branches of this bolt.
  pointBudget_ = kMaxBoltPoints;
  const uint32_t b1 = Limited(*this, "Branches1", Branches1.value, kMaxBranches),
                 b2 = Limited(*this, "Branches2", Branches2.value, kMaxBranches),
                 b3 = Limited(*this, "Branches3", Branches3.value, kMaxBranches);
  // This is a plan tree: each first-level entry becomes a branch of the main path, and its
  // children become branches of that branch. Third-level entries are dealt at random to
  // second-level ones, and those to first-level ones. With Branches1 at 0 no branches are made at
  // all, and with Branches2 at 0 Branches3 is ignored.
  std::vector<PlanEntry> first;
  if (b1 > 0) {
    std::vector<PlanEntry> second;
    if (b2 > 0) {
      second.resize(b2);
      for (uint32_t k = 0; k < b3; ++k) second[static_cast<uint32_t>(Rand15()) % b2].children.emplace_back();
    }
    first.resize(b1);
    for (PlanEntry& entry : second)
      first[static_cast<uint32_t>(Rand15()) % b1].children.push_back(std::move(entry));
  }
  BuildPath(Start.value, End.value, Bolt, Limited(*this, "Generations", Generations.value, kMaxGenerations),
            1.0f, first, 1.0f);
}

void QX_LightningGN::BuildPath(const Vector3& s, const Vector3& e, Path& path, uint32_t passes, float width,
                               std::vector<PlanEntry>& plan, float intensity) {
  path.clear();
  // Each pass doubles the segments and corner cutting doubles them again: passes the budget cannot
  // hold are not made.
  passes = std::min<uint32_t>(passes, 20);
  while (passes > 0 && (size_t{2} << passes) + 1 > pointBudget_) --passes;
  std::vector<Vector3> points{s, e};
  const float jag = Jaggedness.Scaled();
  for (uint32_t pass = 0; pass < passes; ++pass) {
    std::vector<Vector3> next;
    next.reserve(points.size() * 2);
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      const Vector3 &p = points[k], &q = points[k + 1];
      const Vector3 d = Vec3Subtract(q, p);
      const float m = RandomUnit() * jag;
      const float sign = Sign();
      next.push_back(p);
      // Each segment's midpoint moves sideways, to a random side, by RandomUnit() times Jaggedness
      // times the segment length, so the displacement shrinks with each pass.
      next.push_back(Vec3Add(Vec3Scale(Vec3Add(p, q), 0.5f), Vec3Scale(Perp(d), sign * m)));
    }
    next.push_back(points.back());
    points = std::move(next);
  }
  // Corner cutting: every segment keeps two points, at a third and at two thirds of its length.
  std::vector<Vector3> cut{points.front()};
  for (size_t k = 1; k < points.size(); ++k) {
    const Vector3 &p = points[k - 1], &q = points[k];
    // Vec3Lerp(q, p, 0.67) lies about a third of the way from p. The last point itself is not
    // kept, so the path stops short of its end. With 0 passes the path is s plus two points, n =
    // 3, which matches (2 << passes) + 1.
    cut.push_back(Vec3Lerp(q, p, 0.67f));
    cut.push_back(Vec3Lerp(p, q, 0.67f));
  }
  const size_t n = cut.size();
  // Clamped so the unsigned budget cannot wrap below 0.
  pointBudget_ -= std::min(pointBudget_, n);
  // Each entry picks a random point; find_if below uses only the first entry that matches a point.
  for (PlanEntry& entry : plan) entry.pointIndex = static_cast<int32_t>(static_cast<uint32_t>(Rand15()) % n);

  path.resize(n);
  const Vector3 se = Vec3Subtract(s, e);
  const float seLength = Vec3Length(se);
  // Start on End gives no direction to turn branches from: they then leave straight towards End.
  const Vector3 u = seLength > 0 ? Vec3Scale(se, 1 / seLength) : Vector3{};
  const float taper = TaperStart.Scaled(), angle = BranchAngle.Scaled(), branchLength = BranchLength.Scaled();
  float a = width * taper;
  // Walked from the last point back, so widths taper towards the end, and branches near the end
  // are built first and take budget first.
  for (size_t k = n; k-- > 0;) {
    PathPoint& point = path[k];
    point.position = cut[k];
    point.width = a;
    // Intensity runs from the given value at the first point to 0 at the last: for n = 5 and
    // intensity 1, points 0, 2 and 4 get 1, 0.5 and 0. n is at least 3, so n - 1 is never 0.
    point.intensity = intensity * static_cast<float>(n - 1 - k) / static_cast<float>(n - 1);
    auto entry = std::find_if(plan.begin(), plan.end(), [&](const PlanEntry& candidate) {
      return candidate.pointIndex == static_cast<int32_t>(k);
    });
    // A branch needs room for its smallest path, 3 points.
    if (entry != plan.end() && pointBudget_ >= 3) {
      const Vector3 v = Vec3Subtract(e, point.position);
      const float l = Vec3Length(v);
      const Vector3 w = Vec3Scale(Perp(u), Sign() * l);
      // The branch turns away from pointing at this path's end by BranchAngle, towards a random
      // side perpendicular to the line between the two ends.
      const Vector3 dir = Vec3Add(Vec3Scale(v, std::cos(angle)), Vec3Scale(w, std::sin(angle)));
      const float f = 0.5f + 0.5f * RandomUnit();
      const Vector3 branchEnd = Vec3Add(point.position, Vec3Scale(dir, branchLength * f));
      // A branch takes one fewer pass, starts at its point's width and intensity, and gets that
      // entry's children as its own plan.
      BuildPath(point.position, branchEnd, point.branch, passes > 0 ? passes - 1 : 0, point.width,
                entry->children, point.intensity);
    }
    // Width grows by width × (1 - taper) / n per step towards the start and never passes 1: width
    // 1, taper 0.2 and n = 5 give 0.2, 0.36, 0.52, 0.68 and 0.84 from the end.
    a = std::min(a + width * (1 - taper) / static_cast<float>(n), 1.0f);
  }
}

float QX_LightningGN::Brightness(float x) const {
  const float o = Timeline().OpacityFactor();
  switch (Timeline().StateCode()) {
    // State 3 dims with the square of the opacity.
    case 3:
      return o * o;
    // State 2 grows the bolt from its start: points whose intensity exceeds 1 - o are full and the
    // others ramp up. With o = 0.5, intensity 0.8 gives 1 and 0.3 gives (0.5 + 0.3 - 0.666) × 3,
    // about 0.40.
    case 2:
      return o > 1 - x ? 1.0f : (o + (x - 0.666f)) * 3;
    // State 0 ignores the intensity: brightness is 1 less fractal noise of LastTime in
    // milliseconds, scaled by Flicker.
    case 0:
      return 1 -
             static_cast<float>((FractalNoise(LastTime * 1000.0, 75, 0.5, 4) + 1) * Flicker.Scaled() * 0.5);
    default:
      return o;
  }
}

void QX_LightningGN::AdvanceParticles(float t, QX_ParticlesObj& object) {
  // ClockMs counts milliseconds since the last rebuild or Restart.
  ClockMs += (t - LastTime) * 1000;
  LastTime = t;
  // Leaving state 1 rebuilds the bolt once. Armed starts false, so the first frame outside state 1
  // also rebuilds.
  if (Timeline().StateCode() == 1) {
    Armed = false;
  } else if (!Armed) {
    BuildBolt();
    ClockMs = 0;
    Armed = true;
  }
  WriteBolt(object);
}

void QX_LightningGN::WriteBolt(QX_ParticlesObj& object) {
  if (object.batches.size() < 2) return;
  size_t ends = 0;
  const size_t segments = CountSegments(Bolt, ends);
  // The core batch also takes one end cap per path end, while the glow takes segments only. Both
  // counts are clamped to fit 32 bits.
  object.EnsureBatch(0, static_cast<uint32_t>(std::min<size_t>(segments + ends, UINT32_MAX)));
  object.EnsureBatch(1, static_cast<uint32_t>(std::min<size_t>(segments, UINT32_MAX)));
  DX_V::PCT* core = object.LockBatch(0);
  DX_V::PCT* glow = object.LockBatch(1);
  if (!core || !glow) {
    if (core) object.UnlockBatch(0);
    if (glow) object.UnlockBatch(1);
    return;
  }
  const uint32_t coreCapacity = object.batches[0].SpriteCapacity(),
                 glowCapacity = object.batches[1].SpriteCapacity();
  uint32_t coreIndex = 0, glowIndex = 0;
  const uint32_t c = Colour1.value;
  const float r = static_cast<float>(c & 0xFF) / 255.0f, g = static_cast<float>((c >> 8) & 0xFF) / 255.0f,
              b = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  const auto coreWidth = static_cast<float>(CoreWidth.value), glowWidth = static_cast<float>(GlowWidth.value);
  // V advances by width × length / CoreWidth per segment, so the texture repeats along the bolt at
  // the scale of its width. The max keeps a CoreWidth of 0 from dividing by 0.
  const float uvScale = 1 / std::max(coreWidth, 1.0f);
  const float opacity = Opacity1() / 255.0f;
  // While shown every point has the same flicker: worked out once per frame.
  const bool shown = Timeline().StateCode() == 0;
  const float shownBrightness = shown ? Brightness(1) : 0;
  auto colourOf = [&](const PathPoint& p) {
    return PackColor(r, g, b, (shown ? shownBrightness : Brightness(p.intensity)) * opacity);
  };

  // Quads of one layer along a path: each point has one sideways direction, shared by the two
  // segments that meet there, so neighbouring quads share their edge.
  auto writePath = [&](auto& self, const Path& path) -> void {
    const size_t n = path.size();
    if (n == 0) return;
    std::vector<Vector3> side(n);
    for (size_t k = 0; k < n; ++k) {
      // Uses the direction from the previous to the next point, one-sided at the ends. Its
      // perpendicular is halved, so a quad spans layer width × point width in all, half on each
      // side. Coincident points give no side and a flat quad.
      const Vector3 d = Vec3Subtract(path[std::min(k + 1, n - 1)].position, path[k > 0 ? k - 1 : 0].position);
      const float l = Vec3Length(d);
      side[k] = l > 0 ? Vector3{-d.y / (2 * l), d.x / (2 * l), 0} : Vector3{};
    }
    auto endPiece = [&](size_t k, float direction) {
      if (coreIndex >= coreCapacity) return;
      const PathPoint& p = path[k];
      // At the first point the direction points back past the start, and at the last point forward
      // past the end, so both caps face outward. Each cap reaches 0.7 of the width beyond the
      // point, with a tip half as wide.
      const size_t other = k == 0 ? std::min<size_t>(1, n - 1) : k - 1;
      Vector3 d = Vec3Subtract(p.position, path[other].position);
      const float l = Vec3Length(d);
      d = l > 0 ? Vec3Scale(d, direction / l) : Vector3{};
      const float w = coreWidth * p.width;
      const Vector3 tip = Vec3Add(p.position, Vec3Scale(d, 0.7f * w));
      SpriteQuad quad;
      const uint32_t colour = colourOf(p);
      quad[0] = {p.position.x + side[k].x * w, p.position.y + side[k].y * w, p.position.z, colour, 0, 0.5f};
      quad[1] = {p.position.x - side[k].x * w, p.position.y - side[k].y * w, p.position.z, colour, 1, 0.5f};
      quad[2] = {tip.x + side[k].x * w * 0.5f, tip.y + side[k].y * w * 0.5f, tip.z, colour, 0.25f, 1};
      quad[3] = {tip.x - side[k].x * w * 0.5f, tip.y - side[k].y * w * 0.5f, tip.z, colour, 0.75f, 1};
      WriteQuad(coreIndex++, core, quad);
    };
    endPiece(0, 1);
    float v = 0;
    for (size_t k = 0; k < n; ++k) {
      const PathPoint& p = path[k];
      // A branch is written, with its own caps, before the segment that leaves its point.
      if (!p.branch.empty()) self(self, p.branch);
      if (k + 1 >= n) break;
      const PathPoint& q = path[k + 1];
      const float l = Vec3Length(Vec3Subtract(q.position, p.position));
      const float v1 = v + q.width * l * uvScale;
      const uint32_t cp = colourOf(p), cq = colourOf(q);
      auto layer = [&](DX_V::PCT* dst, uint32_t& index, uint32_t capacity, float layerWidth) {
        // Past its capacity one layer stops writing, while the other layer may go on.
        if (index >= capacity) return;
        const float wp = layerWidth * p.width, wq = layerWidth * q.width;
        SpriteQuad quad;
        quad[0] = {p.position.x + side[k].x * wp, p.position.y + side[k].y * wp, p.position.z, cp, 0, v};
        quad[1] = {p.position.x - side[k].x * wp, p.position.y - side[k].y * wp, p.position.z, cp, 1, v};
        quad[2] = {
            q.position.x + side[k + 1].x * wq, q.position.y + side[k + 1].y * wq, q.position.z, cq, 0, v1};
        quad[3] = {
            q.position.x - side[k + 1].x * wq, q.position.y - side[k + 1].y * wq, q.position.z, cq, 1, v1};
        WriteQuad(index++, dst, quad);
      };
      layer(core, coreIndex, coreCapacity, coreWidth);
      layer(glow, glowIndex, glowCapacity, glowWidth);
      v = v1;
    }
    endPiece(n - 1, 1);
  };
  writePath(writePath, Bolt);
  object.UnlockBatch(0);
  object.UnlockBatch(1);
}

void QX_LightningGN::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) {
  // The glow keeps the full size: it narrows to hairlines along the branches.
  RenderCoreAndGlow(scene, object, false);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_LightningGN, "QX_LightningGN");

}  // namespace gk
