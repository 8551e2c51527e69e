/*
 * Draws one technique of a compiled effect over the whole frame of a headless device sized to the
 * request, then saves the read-back frame as a PNG. Control runs straight through: device, effect,
 * technique, parameter values, textures, a four-vertex quad, every pass, present, read-back,
 * write. Each failing step writes its reason into *error and returns false at once, so nothing
 * after it runs. The effect bytes are parsed twice: once by the effect library to draw, and once
 * by fx::LoadEffect only to find which matrix parameter needs a default.
 */
#include "EffectRender.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/gfx/Device.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/TextureLoader.h"
#include "platform/gfx/fx/EffectBinary.h"
#include "platform/image/Image.h"
#include "platform/resources/FileIo.h"

namespace gk::tool {

using namespace gk::gfx;

namespace {

// Field order must match the FVF flags below (position, packed diffuse colour, one texture pair),
// because the stream stride is sizeof(QuadVertex).
struct QuadVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

// Casting to unsigned char before toupper keeps characters above 127 from being passed as negative
// values.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

}  // namespace

bool RenderEffect(const EffectRenderRequest& r, std::string* error) {
  PresentParameters params;
  params.backBufferWidth = r.width;
  params.backBufferHeight = r.height;
  auto device = Device::CreateHeadless(params, error);
  if (!device) {
    *error = "no headless device: " + *error;
    return false;
  }
  EffectPtr effect = EffectLibrary::CreateFromCompiled(*device, r.bytes, error);
  if (!effect) return false;
  if (Failed(effect->SetTechnique(r.technique))) {
    *error = "the effect has no technique \"" + r.technique + "\"";
    return false;
  }
  // The transform a full-frame quad wants, unless the caller sets it.
  if (auto loaded = fx::LoadEffect(r.bytes); loaded.effect) {
    for (const auto& p : loaded.effect->parameters) {
      // Only a single 4x4 matrix qualifies; an array of matrices (elements non-zero) or any other
      // shape is left alone.
      const bool matrix =
          (p.cls == fx::ParameterClass::MatrixRows || p.cls == fx::ParameterClass::MatrixColumns) &&
          p.rows == 4 && p.columns == 4 && !p.elements;
      // The name must equal WORLDVIEWPROJ ignoring case, but the semantic only has to contain it,
      // so a WORLDVIEWPROJECTION semantic also matches.
      const bool named =
          Upper(p.name) == "WORLDVIEWPROJ" || Upper(p.semantic).find("WORLDVIEWPROJ") != std::string::npos;
      // A parameter the caller names in r.sets gets no default; the caller's values are written in
      // the next loop.
      const bool set =
          std::any_of(r.sets.begin(), r.sets.end(), [&](const auto& s) { return s.first == p.name; });
      if (matrix && named && !set) effect->SetMatrix(p.name, Matrix());
    }
  }
  // Each value list is written with its full length; a name the effect rejects fails the whole
  // render.
  for (const auto& [name, values] : r.sets) {
    if (Failed(effect->SetFloatArray(name, values.data(), uint32_t(values.size())))) {
      *error = "the effect has no number parameter " + name;
      return false;
    }
  }
  // Holds a reference to every loaded texture until the function returns, which is after the draw.
  std::vector<TexturePtr> keep;
  for (const auto& [name, path] : r.textures) {
    auto bytes = resources::ReadWholeFile(path);
    if (!bytes) {
      *error = bytes.Error();
      return false;
    }
    TexturePtr texture;
    if (Failed(CreateTextureFromFileInMemory(*device, *bytes, 1, &texture)) || !texture) {
      *error = path + " is not a picture we can read";
      return false;
    }
    if (Failed(effect->SetTexture(name, texture))) {
      *error = "the effect has no texture parameter " + name;
      return false;
    }
    keep.push_back(texture);
  }
  // Clip-space corners in strip order top-left, top-right, bottom-left, bottom-right; the top row
  // has v = 0, so texture coordinate (0, 0) lands at the top left of the frame.
  const std::vector<QuadVertex> quad = {{-1, 1, 0, 0xFFFFFFFF, 0, 0},
                                        {1, 1, 0, 0xFFFFFFFF, 1, 0},
                                        {-1, -1, 0, 0xFFFFFFFF, 0, 1},
                                        {1, -1, 0, 0xFFFFFFFF, 1, 1}};
  VertexBufferPtr buffer;
  const uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  if (Failed(device->CreateVertexBuffer(uint32_t(quad.size() * sizeof(QuadVertex)), D3DUSAGE_WRITEONLY, fvf,
                                        D3DPOOL_MANAGED, &buffer))) {
    *error = "no vertex buffer";
    return false;
  }
  void* data = nullptr;
  // An offset and size of 0 lock the whole buffer, which the memcpy below fills.
  if (Failed(buffer->Lock(0, 0, &data, 0)) || !data) {
    *error = "cannot fill the vertex buffer";
    return false;
  }
  std::memcpy(data, quad.data(), quad.size() * sizeof(QuadVertex));
  buffer->Unlock();
  // Depth testing and culling are off, so neither triangle of the quad is dropped whatever its
  // winding.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Opaque black in ARGB, so any pixel the effect does not write reads back as black.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  if (Failed(device->BeginScene())) {
    *error = "the device cannot begin a scene";
    return false;
  }
  device->SetFVF(fvf);
  device->SetStreamSource(0, buffer, 0, sizeof(QuadVertex));
  uint32_t passes = 0;
  // The scene is already begun, so this failure still ends it before returning.
  if (Failed(effect->Begin(&passes, 0))) {
    device->EndScene();
    *error = "the effect cannot begin its technique";
    return false;
  }
  for (uint32_t p = 0; p < passes; ++p) {
    // A pass that will not begin is skipped; the remaining passes still draw and the render can
    // succeed.
    if (Failed(effect->BeginPass(p))) continue;
    // Four strip vertices make two triangles.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    effect->EndPass();
  }
  effect->End();
  device->EndScene();
  if (Failed(device->Present())) {
    *error = "the frame could not be presented";
    return false;
  }
  // Read after Present, so it holds the finished frame.
  const Pixels pixels = device->ReadBackBuffer();
  if (!image::WritePng(r.out, image::Image{pixels.width, pixels.height, pixels.rgba})) {
    *error = "cannot write " + r.out;
    return false;
  }
  return true;
}

}  // namespace gk::tool
