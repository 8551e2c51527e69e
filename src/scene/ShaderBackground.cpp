/*
 * Base for scenes whose background is drawn through a shader effect. Prepare builds the effect
 * named by the subclass's EffectKey, and Advance keeps a private clock for it. DrawBackground
 * tries three paths in order. First come the subclass's pieces, clipped triangle lists drawn per
 * technique. Next come its regions, rectangles drawn through the main technique over the plain
 * picture. With no regions, the whole picture goes through the effect, possibly as a Base pass
 * plus the main technique inside busy boxes. SetFrameParameters gives every path the same matrix,
 * picture, size, time and subclass values.
 */
#include "scene/ShaderBackground.h"

#include <algorithm>

#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "scene/PictureScissor.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

namespace {
struct PieceVertex {
  float x, y, z, u, v;
};
}  // namespace

void ShaderBackgroundScene::Prepare() {
  QX_2D_Light::Prepare();
  // Dropped before the lookup, so a missing device or description leaves no effect, and
  // DrawBackground falls back to the plain picture.
  effect_.reset();
  if (gfx::Device* device = CurrentDevice()) {
    if (const gfx::EffectDescription* description = gfx::EffectLibrary::Find(EffectKey()))
      effect_ = gfx::EffectLibrary::CreateFromDescription(*device, *description);
  }
  PrepareScene();
}

void ShaderBackgroundScene::Advance(float t) {
  QX_2D_Light::Advance(t);
  // The same clock as every speed parameter: steps of at most 0.2 s, scaled by the speed; time that
  // runs backwards adds nothing.
  if (!started_ || lastTime_ > t) lastTime_ = t;
  started_ = true;
  const float step = std::min(t - lastTime_, 0.2f) * std::clamp(ClockSpeed(), 0.0f, 100.0f);
  clock_ += step;
  // A clock of days loses float precision; the looks repeat long before.
  if (clock_ > 86400.0f) clock_ -= 86400.0f;
  lastTime_ = t;
}

void ShaderBackgroundScene::DrawBackground(int flag) {
  gfx::Device* device = CurrentDevice();
  // Any missing piece of the effect's input means the plain picture alone.
  if (!device || !effect_ || !PictureInfo.texture || !backgroundQuad) {
    QX_2D_Light::DrawBackground(flag);
    return;
  }
  PrepareFrame();
  std::vector<Piece> pieces;
  // Pieces, when given and drawable, replace both other paths. DrawPieces returns false only when
  // a piece names a technique the effect lacks.
  if (Pieces(pieces) && DrawPieces(flag, pieces)) return;
  const std::vector<Region> regions = Regions();
  // No regions means the look covers the whole picture: the effect draws the picture's quad
  // itself, with no plain picture under it.
  if (regions.empty()) {
    SetWorld(Matrix{});
    // The effect's pass is opaque over the picture's quad: where that covers the target, nothing of the
    // clear would stay.
    if (flag == 0 && !PictureCoversTarget())
      device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0xFFF00FFF, 1.0f, 0);
    std::vector<Region> busy;
    // Taken only when the effect has "Base", BusyRegions gives boxes and DrawBaseAndBusy accepts
    // them; otherwise one full pass follows.
    if (effect_->HasTechnique("Base") && BusyRegions(busy) && DrawBaseAndBusy(busy)) return;
  } else {
    // The plain picture first; the look only where it differs.
    QX_2D_Light::DrawBackground(flag);
    SetWorld(Matrix{});
  }
  DrawThroughEffect(regions);
}

void ShaderBackgroundScene::DrawThroughEffect(const std::vector<Region>& regions) {
  gfx::Device* device = CurrentDevice();
  gfx::Effect& effect = *effect_;
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  gfx::VertexBufferPtr buffer = backgroundQuad;
  uint32_t quads = 1;
  if (!regions.empty()) {
    struct Vertex {
      float x, y, z, u, v;
    };
    std::vector<Vertex> vertices;
    for (const Region& r : regions) {
      // At most kMaxRegions regions are drawn, matching the buffer's fixed size; later ones are
      // ignored.
      if (vertices.size() >= kMaxRegions * 4) break;
      const float x0 = std::clamp(r.x0, 0.0f, w), x1 = std::clamp(r.x1, 0.0f, w);
      const float y0 = std::clamp(r.y0, 0.0f, h), y1 = std::clamp(r.y1, 0.0f, h);
      if (!(x1 > x0 && y1 > y0)) continue;  // also leaves out NaN
      // Two triangles per region in strip order. UVs are picture coordinates over the picture's
      // size, so x 100 to 200 of an 800-wide picture samples u 0.125 to 0.25, the same texels the
      // full quad shows there.
      vertices.push_back({x0, y1, 0, x0 / w, y1 / h});
      vertices.push_back({x0, y0, 0, x0 / w, y0 / h});
      vertices.push_back({x1, y1, 0, x1 / w, y1 / h});
      vertices.push_back({x1, y0, 0, x1 / w, y0 / h});
    }
    // Every region was empty or outside the picture, so the plain picture drawn earlier stays as
    // it is.
    if (vertices.empty()) return;
    // Created once at full capacity and refilled each frame.
    if (!regionQuads_ && gfx::Failed(device->CreateVertexBuffer(
                             static_cast<uint32_t>(kMaxRegions * 4 * sizeof(Vertex)), gfx::D3DUSAGE_WRITEONLY,
                             gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1, gfx::D3DPOOL_MANAGED, &regionQuads_)))
      return;
    if (!gfx::FillBuffer(regionQuads_, vertices.data(), vertices.size() * sizeof(Vertex))) return;
    buffer = regionQuads_;
    quads = static_cast<uint32_t>(vertices.size() / 4);
  }

  SetFrameParameters(effect);
  UseMainTechnique();

  uint32_t passes = 0;
  if (gfx::Failed(effect.Begin(&passes, 0))) {
    // Only without regions was nothing drawn yet, so only then does a failed Begin fall back to
    // the plain picture.
    if (regions.empty()) QX_2D_Light::DrawBackground(1);  // at least the picture
    return;
  }
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (gfx::Failed(effect.BeginPass(pass))) continue;
    device->SetTexture(0, PictureInfo.texture);
    device->SetFVF(gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1);
    device->SetStreamSource(0, buffer, 0, 5 * sizeof(float));
    // Each region has 4 vertices, so quad q starts at vertex 4q.
    for (uint32_t q = 0; q < quads; ++q) device->DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, q * 4, 2);
    effect.EndPass();
  }
  effect.End();
}

bool ShaderBackgroundScene::DrawBaseAndBusy(const std::vector<Region>& busy) {
  gfx::Device* device = CurrentDevice();
  gfx::Effect& effect = *effect_;
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  PictureBox whole;
  whole.Add(0, 0, 0);
  whole.Add(w, h, 0);
  PixelRect onTarget;
  // Past a few hundred rectangles one pass over everything costs less than their draws.
  if (busy.size() > kMaxBusyRegions || !PictureBoxOnTarget(whole, 0, onTarget)) return false;

  SetFrameParameters(effect);
  // Each pass draws the picture's quad once per box (without boxes: once, over everything); one Begin
  // for them all.
  std::vector<PictureBox> boxes;
  // Captures boxes by reference: the first call sees none and covers everything, the second sees
  // the busy boxes.
  auto drawPasses = [&] {
    uint32_t passes = 0;
    if (gfx::Failed(effect.Begin(&passes, 0))) return;
    for (uint32_t pass = 0; pass < passes; ++pass) {
      if (gfx::Failed(effect.BeginPass(pass))) continue;
      device->SetTexture(0, PictureInfo.texture);
      device->SetFVF(gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1);
      device->SetStreamSource(0, backgroundQuad, 0, 5 * sizeof(float));
      if (boxes.empty()) device->DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, 0, 2);
      for (const PictureBox& box : boxes) {
        ScopedPictureScissor limit(box, 1.0f);
        device->DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, 0, 2);
      }
      effect.EndPass();
    }
    effect.End();
  };
  // Base first over the whole picture, then the main technique only inside each scissored busy
  // box.
  effect.SetTechnique("Base");
  drawPasses();
  for (const Region& r : busy) {
    PictureBox box;
    box.Add(std::clamp(r.x0, 0.0f, w), std::clamp(r.y0, 0.0f, h), 0);
    box.Add(std::clamp(r.x1, 0.0f, w), std::clamp(r.y1, 0.0f, h), 0);
    if (box.x1 > box.x0 && box.y1 > box.y0) boxes.push_back(box);  // also leaves out NaN
  }
  // No box survived clamping, so the Base pass is the whole frame.
  if (boxes.empty()) return true;
  UseMainTechnique();
  drawPasses();
  return true;
}

void ShaderBackgroundScene::UseMainTechnique() {
  const std::string_view main = MainTechnique();
  // Falls back to "Main" when the subclass's technique is not in the effect.
  effect_->SetTechnique(effect_->HasTechnique(main) ? main : "Main");
}

void ShaderBackgroundScene::SetFrameParameters(gfx::Effect& effect) {
  effect.SetMatrix("WorldViewProj", CurrentViewState().WorldViewProjection());
  effect.SetTexture("Picture", PictureInfo.texture);
  const float size[2] = {static_cast<float>(PictureInfo.width), static_cast<float>(PictureInfo.height)};
  effect.SetFloatArray("PictureSize", size, 2);
  effect.SetFloat("Time", clock_);
  // Called last, so a subclass value of the same name replaces the common one.
  SetParameters(effect);
}

namespace {

// Appends the part of triangle `t` (x, y three times) inside [0, w] × [0, h] as triangles of a fan.
void AddClippedTriangle(const float* t, float w, float h, std::vector<PieceVertex>& out) {
  struct P {
    float x, y;
  };
  // Nine slots: each of the four edges adds at most one vertex, so a clipped triangle has at most
  // 7.
  P a[9], b[9];
  int n = 3;
  for (int i = 0; i < 3; ++i) a[i] = {t[2 * i], t[2 * i + 1]};
  // One edge of the rectangle at a time: inside(p) >= 0 keeps p.
  auto clip = [&](auto inside) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const P& p = a[i];
      const P& q = a[(i + 1) % n];
      const float dp = inside(p), dq = inside(q);
      if (dp >= 0) b[m++] = p;
      if ((dp >= 0) != (dq >= 0)) {
        // dp and dq differ in sign here, so the divisor is nonzero. For p.x -2 and q.x 6 at the
        // left edge, f 0.25 puts the new point at x 0.
        const float f = dp / (dp - dq);
        b[m++] = {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
      }
    }
    n = m;
    std::copy(b, b + m, a);
  };
  clip([](const P& p) { return p.x; });
  clip([w](const P& p) { return w - p.x; });
  clip([](const P& p) { return p.y; });
  clip([h](const P& p) { return h - p.y; });
  // A fan from the first vertex; a triangle wholly outside leaves fewer than 3 vertices and adds
  // nothing.
  for (int i = 1; i + 1 < n; ++i)
    for (const P& p : {a[0], a[i], a[i + 1]}) out.push_back({p.x, p.y, 0, p.x / w, p.y / h});
}

}  // namespace

bool ShaderBackgroundScene::DrawPieces(int flag, const std::vector<Piece>& pieces) {
  gfx::Device* device = CurrentDevice();
  gfx::Effect& effect = *effect_;
  for (const Piece& piece : pieces)
    if (!effect.HasTechnique(piece.technique)) return false;
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  std::vector<PieceVertex> vertices;
  std::vector<std::pair<uint32_t, uint32_t>> spans;  // first vertex and triangle count of each piece
  for (const Piece& piece : pieces) {
    const auto first = static_cast<uint32_t>(vertices.size());
    // A trailing group of fewer than 6 floats is ignored.
    for (size_t i = 0; i + 6 <= piece.triangles.size(); i += 6)
      AddClippedTriangle(&piece.triangles[i], w, h, vertices);
    // Counts triangles after clipping, so a piece wholly off the picture gets 0 and is skipped
    // when drawing.
    spans.emplace_back(first, static_cast<uint32_t>((vertices.size() - first) / 3));
  }

  // The plain picture goes under the pieces every time, even when no piece has triangles.
  QX_2D_Light::DrawBackground(flag);
  if (vertices.empty()) return true;
  // Grows to 1.5 times the need, at least 1024 vertices. If creation fails, only the plain picture
  // shows, and capacity 0 makes the next frame try again.
  if (vertices.size() > pieceCapacity_) {
    const size_t capacity = std::max<size_t>(vertices.size() * 3 / 2, 1024);
    pieceTriangles_.reset();
    pieceCapacity_ = 0;
    if (gfx::Failed(device->CreateVertexBuffer(static_cast<uint32_t>(capacity * sizeof(PieceVertex)),
                                               gfx::D3DUSAGE_WRITEONLY, gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1,
                                               gfx::D3DPOOL_MANAGED, &pieceTriangles_)) ||
        !pieceTriangles_)
      return true;
    pieceCapacity_ = capacity;
  }
  if (!gfx::FillBuffer(pieceTriangles_, vertices.data(), vertices.size() * sizeof(PieceVertex))) return true;

  SetWorld(Matrix{});
  SetFrameParameters(effect);
  // Pieces of one technique one after the other share its pass.
  bool begun = false, inPass = false;
  std::string_view technique;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    if (spans[i].second == 0) continue;
    // Begin runs only when the technique changes. Pieces in a row with the same technique share
    // pass 0, and CommitChanges pushes each piece's values inside it.
    if (!begun || piece.technique != technique) {
      if (begun) effect.End();
      begun = inPass = false;
      technique = piece.technique;
      effect.SetTechnique(technique);
      uint32_t passes = 0;
      // begun stays false, so the next piece tries Begin again even with the same technique.
      if (gfx::Failed(effect.Begin(&passes, 0))) continue;
      begun = true;
      inPass = passes > 0 && !gfx::Failed(effect.BeginPass(0));
      if (inPass) {
        device->SetTexture(0, PictureInfo.texture);
        device->SetFVF(gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1);
        device->SetStreamSource(0, pieceTriangles_, 0, sizeof(PieceVertex));
      }
    }
    if (!inPass) continue;
    for (const auto& [name, values] : piece.values)
      effect.SetFloatArray(name, values.data(), static_cast<uint32_t>(values.size()));
    effect.CommitChanges();
    device->DrawPrimitive(gfx::D3DPT_TRIANGLELIST, spans[i].first, spans[i].second);
  }
  if (begun) effect.End();
  return true;
}

gfx::EffectDescription BackgroundEffect(const char* fragment,
                                        std::vector<gfx::EffectSamplerDescription> samplers,
                                        const std::vector<BackgroundTechnique>& techniques) {
  static const char* const kStage =
#include "scene/shaders/common/background.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  gfx::EffectPassDescription pass;
  pass.source = std::string(kStage) + fragment;
  // Every technique is opaque with culling off; the "Picture" sampler comes after the caller's
  // samplers.
  pass.renderStates = {{gfx::D3DRS_ALPHABLENDENABLE, 0}, {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}};
  pass.samplers = std::move(samplers);
  pass.samplers.push_back({"Picture", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR});
  gfx::EffectDescription description;
  description.techniques.push_back({"Main", {pass}});
  for (const BackgroundTechnique& technique : techniques) {
    // Extra techniques reuse the same pass; only the fragment source differs.
    pass.source = std::string(kStage) + technique.fragment;
    description.techniques.push_back({technique.name, {pass}});
  }
  return description;
}

gfx::TexturePtr TextureFromRgba(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  gfx::Device* device = CurrentDevice();
  // Needs at least w × h × 4 bytes: a 2 × 2 texture needs 16.
  if (!device || w == 0 || h == 0 || rgba.size() < size_t{w} * h * 4) return nullptr;
  gfx::TexturePtr texture;
  if (gfx::Failed(device->CreateTexture(w, h, 1, 0, gfx::D3DFMT_A8R8G8B8, gfx::D3DPOOL_MANAGED, &texture)) ||
      !texture)
    return nullptr;
  gfx::LockedRect locked;
  if (gfx::Failed(texture->LockRect(0, &locked, nullptr, 0)) || !locked.bits) return nullptr;
  for (uint32_t y = 0; y < h; ++y) {
    // Steps by the locked pitch, which can be wider than w × 4.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch);
    const uint8_t* p = &rgba[size_t{y} * w * 4];
    for (uint32_t x = 0; x < w; ++x, p += 4)
      row[x] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  texture->UnlockRect(0);
  return texture;
}

float Hash01(uint32_t a, uint32_t b) {
  uint32_t x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  // The top 24 bits over 2^24 give a value from 0 up to, but never reaching, 1.
  return static_cast<float>(x >> 8) / 16777216.0f;
}

}  // namespace gk
