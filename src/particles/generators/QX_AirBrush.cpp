/*
 * Painted generators keep their dots as ProcessParticle entries whose channels (size, alpha, age)
 * are driven by attached processes. QX_AirBrush caps the list with LimitDots and writes each dot
 * as one quad into batch 0 of its render object. QX_Bling gives every dot life processes that grow
 * and then shrink its size; each frame it writes the same quads into two batches, halo in Colour2
 * and core in Colour1, which RenderParticles draws into the shared mask and combines over the
 * scene. QX_CustomAirBrush steps through its brush image's frame times, and QX_TwinklingStars
 * steps a twinkle process on every dot and rewrites the quads each frame.
 */
#include "particles/generators/QX_AirBrush.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"
#include "params/Random.h"
#include "particles/SpriteGeometry.h"
#include "platform/gfx/Device.h"
#include "scene/QX_2D_Light.h"

namespace gk {

namespace {
// One byte of a colour as 0..1: shift 8 on 0x0000FF80 gives 0xFF / 255 = 1. Shifts 0, 8 and 16 are
// passed to PackColor as red, green and blue.
float Byte(uint32_t colour, int shift) {
  return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
}
}  // namespace

// ---- QX_AirBrush ----

QX_AirBrush::QX_AirBrush() {
  recordVersion = 1;
}

ProcessParticle QX_AirBrush::NewDot(const Vector3& position) {
  ProcessParticle p = StoredPoint(position);
  p.origin = position;
  return p;
}

void QX_AirBrush::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "DotSize", DotSize);
  TransferPoints(io, "Dots", Dots);
  TransferTexRecord(io);
}

void QX_AirBrush::TransferAirBrushRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_AirBrush", airBrushVersion_,
                 [&](uint32_t v) { QX_AirBrush::TransferBody(io, v); });
}

void QX_AirBrush::LimitDots() {
  // The area counts the longer side: DotSize 20 with aspect 0.5 gives 400, with aspect 3 gives
  // 1200.
  const double side = static_cast<double>(DotSize.value);
  const double area = side * side * std::fmax(std::fabs(static_cast<double>(DotAspect)), 1.0);
  const uint64_t limit = CoverageLimit(area, QX_SpriteArrayT::kMaxSprites);
  // The excess dots are dropped from the end of the list, down to the count Limited returns.
  if (Dots.size() > limit) Dots.resize(Limited(*this, "Dots", uint64_t{Dots.size()}, limit));
}

void QX_AirBrush::InitRenderData(QX_ParticlesObj& object) {
  LimitDots();
  QX_TexParticleGenerator::InitRenderData(object);
  object.batches.resize(1);
  object.counts.assign(1, 0);
  WriteDots();
}

void QX_AirBrush::WriteDots() {
  if (!RenderObject) return;
  // The capacity can still come out below the dot count (kMaxSprites), so the loop below stops at
  // it.
  RenderObject->EnsureBatch(0, static_cast<uint32_t>(Dots.size()));
  DX_V::PCT* vertices = RenderObject->LockBatch(0);
  if (!vertices) return;
  const uint32_t capacity = RenderObject->batches[0].SpriteCapacity();
  const uint32_t c = Colour1.value;
  uint32_t i = 0;
  SpriteQuad quad;
  for (const ProcessParticle& dot : Dots) {
    if (i >= capacity) break;
    // DotSize 16 with a size channel of 0.5 gives a quad 8 wide, and 16 high at aspect 2.
    const float w = static_cast<float>(DotSize.value) * dot.channels[kChannelSize];
    BuildQuad(quad, dot.position, w, DotAspect * w);
    // Opacity1 is divided by 255 here: Opacity1 200 with alpha 1 gives 0.784, which PackColor
    // turns back into 200.
    const uint32_t colour =
        PackColor(Byte(c, 0), Byte(c, 8), Byte(c, 16), Opacity1() * dot.channels[kChannelAlpha] / 255.0f);
    for (auto& v : quad) v.color = colour;
    WriteQuad(i++, vertices, quad);
  }
  RenderObject->UnlockBatch(0);
}

void QX_AirBrush::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj&) {
  RenderBatch(scene, TextureOf(0));
}

void QX_AirBrush::AddDot(const Vector3& position) {
  // Every dot is rewritten, not just the new one.
  Dots.push_back(NewDot(position));
  WriteDots();
}

// ---- QX_Bling ----

QX_Bling::QX_Bling() {
  recordVersion = 2;
}

std::unique_ptr<QX_ABObj_Constructor> QX_Bling::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_Bling(*this));
}

void QX_Bling::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "LifeSpeed", LifeSpeed);
  TransferSetValue(io, "ShrinkTime", ShrinkTime);
  TransferSetValue(io, "GrowTime", GrowTime);
  if (version > 1) {
    TransferSetValue(io, "SpinSpeed", SpinSpeed);
    TransferSetValue(io, "MinSize", MinSize);
  }
  TransferAirBrushRecord(io);
}

float QX_Bling::SetUpGlint(ProcessParticle& p) const {
  const float g = GrowTime.Seconds(), s = ShrinkTime.Seconds();
  const float t = g + s;
  p.channels[kChannelAge] = 0;
  p.channels[kChannelSize] = 0;
  // A glint without a life (both times 0) stays out: it never lights and never restarts in a loop.
  if (!(t > 0)) {
    p.processes.clear();
    return 0;
  }
  // With GrowTime 1 s and ShrinkTime 3 s, t = 4: the life rate is 0.25, the rise spans life
  // 0..0.25 at rate 1, and the fall spans 0.25..1 at rate −1/3.
  p.processes.push_back(std::make_unique<PLifeConst>(1 / t));
  p.processes.push_back(std::make_unique<PSteady>(kChannelSize, 0.0f, g / t, (1 / t) / (g / t)));
  p.processes.push_back(std::make_unique<PSteady>(kChannelSize, g / t, g / t + s / t, -(1 / t) / (s / t)));
  return t;
}

void QX_Bling::InitRenderData(QX_ParticlesObj& object) {
  LimitDots();
  QX_TexParticleGenerator::InitRenderData(object);
  object.batches.resize(2);
  object.counts.assign(2, 0);
  PrepareMask();
  for (ProcessParticle& dot : Dots) {
    dot.processes.clear();
    const float t = SetUpGlint(dot);
    const float x = RandomUnit() * t * 0.1f;
    // Ten steps of x start the glint partway into its life: a RandomUnit of 0.5 gives ten steps of
    // 0.05 t, half a life in.
    for (int k = 0; k < 10; ++k) ApplyProcesses(dot, x);
  }
}

void QX_Bling::AddDot(const Vector3& position) {
  ProcessParticle dot = NewDot(position);
  const float t = SetUpGlint(dot);
  const float x = RandomUnit() * t * 0.1f;
  for (int k = 0; k < 10; ++k) ApplyProcesses(dot, x);
  Dots.push_back(std::move(dot));
}

void QX_Bling::AdvanceParticles(float time, QX_ParticlesObj& object) {
  LifeSpeed.AdvanceClock(time);
  SpinSpeed.AdvanceClock(time);
  for (ProcessParticle& dot : Dots) {
    if (dot.processes.empty()) continue;  // a glint without a life
    // A false result from ApplyProcesses restarts the glint at age 0 and size 0.
    if (!ApplyProcesses(dot, LifeSpeed.step)) {
      dot.processes.clear();
      SetUpGlint(dot);
    }
  }
  const auto n = static_cast<uint32_t>(Dots.size());
  object.EnsureBatch(0, n);
  object.EnsureBatch(1, n);
  DX_V::PCT* halo = object.LockBatch(0);
  DX_V::PCT* core = object.LockBatch(1);
  // If only one batch locks, it is unlocked again and nothing is written, so neither batch stays
  // locked.
  if (!halo || !core) {
    if (halo) object.UnlockBatch(0);
    if (core) object.UnlockBatch(1);
    return;
  }
  // One rotation for all dots, its angle taken from SpinSpeed's clock.
  const Matrix spin = MatrixRotationZ(SpinSpeed.time);
  const Vector3 r = Vec3TransformNormal({1, 0, 0}, spin), u = Vec3TransformNormal({0, 1, 0}, spin);
  // The smaller capacity of the two batches, so the halo and core hold the same sprites.
  const uint32_t capacity = std::min(object.batches[0].SpriteCapacity(), object.batches[1].SpriteCapacity());
  const float minSize = MinSize.Scaled(), opacity = Timeline().OpacityFactor();
  const uint32_t c1 = Colour1.value, c2 = Colour2.value;
  SpriteQuad quad;
  uint32_t i = 0;
  for (const ProcessParticle& dot : Dots) {
    if (i >= capacity) break;
    // A dot never shrinks below MinSize: with MinSize 0.2 and size 0.5, the side is (0.8 × 0.5 +
    // 0.2) = 0.6 × DotSize.
    const float s =
        ((1 - minSize) * dot.channels[kChannelSize] + minSize) * static_cast<float>(DotSize.value);
    BuildSquare(quad, dot.position, r, u, s);
    const float a = opacity * dot.channels[kChannelAlpha];
    const uint32_t colour2 = PackColor(Byte(c2, 0), Byte(c2, 8), Byte(c2, 16), Opacity2() * a / 255.0f);
    for (auto& v : quad) v.color = colour2;
    WriteQuad(i, halo, quad);
    const uint32_t colour1 = PackColor(Byte(c1, 0), Byte(c1, 8), Byte(c1, 16), Opacity1() * a / 255.0f);
    for (auto& v : quad) v.color = colour1;
    WriteQuad(i, core, quad);
    ++i;
  }
  object.UnlockBatch(0);
  object.UnlockBatch(1);
}

void QX_Bling::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) {
  // Needs the effect and both batches from InitRenderData.
  if (!Effect || object.batches.size() < 2) return;
  if (!Mask) PrepareMask();
  if (!Mask) return;
  Effect->SetTechnique("JoinMask");
  // Two triangles per sprite.
  PictureBox drawn = SpriteBounds(object.batches[0], object.counts[0] * 2);
  drawn.Add(SpriteBounds(object.batches[1], object.counts[1] * 2));
  const PictureBox* limit = BlendKeepsClearScene() ? &drawn : nullptr;
  {
    // The mask starts as white with zero alpha.
    MaskDrawing drawing(scene, *Mask, 0x00FFFFFF, limit);
    if (!drawing.Ok()) return;
    for (uint32_t i = 0; i < 2; ++i) {
      Effect->SetTexture("Texture1", OrSoftDot(TextureOf(i)));
      DrawColoredMesh(scene, object.batches[i], Effect.get(), object.counts[i] * 2, nullptr);
    }
  }
  // Runs after the scope, so MaskDrawing's destructor has already restored the scene's render
  // target.
  CombineMask(scene, limit);
}

// ---- QX_CustomAirBrush ----

QX_CustomAirBrush::QX_CustomAirBrush() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_CustomAirBrush::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_CustomAirBrush(*this));
}

void QX_CustomAirBrush::TransferBody(FieldIO& io, uint32_t) {
  BrushImage.Transfer(io, "BrushImage");
  TransferSetValue(io, "AnimSpeed", AnimSpeed);
  TransferAirBrushRecord(io);
}

void QX_CustomAirBrush::InitRenderData(QX_ParticlesObj& object) {
  LimitDots();
  QX_TexParticleGenerator::InitRenderData(object);
  object.batches.resize(1);
  object.counts.assign(1, 0);
  Frames = GetTextureSet(BrushImage.key);
  if (Frames.width > 0 && Frames.height > 0)
    DotAspect = static_cast<float>(Frames.height) / static_cast<float>(Frames.width);
  WriteDots();
}

void QX_CustomAirBrush::AdvanceParticles(float time, QX_ParticlesObj&) {
  AnimSpeed.AdvanceClock(time);
  const float c = AnimSpeed.time;
  // If the clock has gone back, LastSwitch follows it, so the elapsed time below is never
  // negative.
  if (c - LastSwitch < 0) LastSwitch = c;
  const auto& durations = Frames.frameTimes;
  if (!durations.empty()) {
    if (Frames.frameIndex >= durations.size()) Frames.frameIndex = 0;
    // At most one frame per call, and only once a frame's time is strictly exceeded: with times
    // {0.1, 0.2}, 0.15 s on frame 0 moves to frame 1.
    if (durations[Frames.frameIndex] < c - LastSwitch) {
      LastSwitch = c;
      Frames.frameIndex = static_cast<uint32_t>((Frames.frameIndex + 1) % durations.size());
    }
  }
}

void QX_CustomAirBrush::RenderParticles(QX_2D_Light& scene, QX_ParticlesObj&) {
  RenderBatch(scene, Frames.Current());
}

// ---- QX_TwinklingStars ----

QX_TwinklingStars::QX_TwinklingStars() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_TwinklingStars::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_TwinklingStars(*this));
}

void QX_TwinklingStars::TransferBody(FieldIO& io, uint32_t) {
  TransferSetValue(io, "TwinkleSpeed", TwinkleSpeed);
  TransferAirBrushRecord(io);
}

void QX_TwinklingStars::GiveTwinkle(ProcessParticle& p) {
  p.channels[kChannelSize] = RandomUnit() * 0.5f + 0.5f;
  p.channels[kChannelAlpha] = RandomUnit() * 0.5f + 0.5f;
  // The twinkle works on the size channel, starting from the value just drawn.
  p.processes.push_back(std::make_unique<PTwinkle>(kChannelSize, p.channels[kChannelSize]));
}

void QX_TwinklingStars::InitRenderData(QX_ParticlesObj& object) {
  // Stars as a document stores them are bare points; they twinkle as stars the tool adds do.
  LimitDots();
  // Only dots without processes get a twinkle, so stars that already twinkle keep theirs.
  for (ProcessParticle& dot : Dots)
    if (dot.processes.empty()) GiveTwinkle(dot);
  QX_AirBrush::InitRenderData(object);
}

void QX_TwinklingStars::AddDot(const Vector3& position) {
  ProcessParticle dot = NewDot(position);
  GiveTwinkle(dot);
  Dots.push_back(std::move(dot));
}

void QX_TwinklingStars::AdvanceParticles(float time, QX_ParticlesObj&) {
  TwinkleSpeed.AdvanceClock(time);
  // Every star steps by the same clock step; all quads are then rewritten.
  for (ProcessParticle& dot : Dots) ApplyProcesses(dot, TwinkleSpeed.step);
  WriteDots();
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_Bling, "QX_Bling");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_CustomAirBrush, "QX_CustomAirBrush");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_TwinklingStars, "QX_TwinklingStars");

}  // namespace gk
