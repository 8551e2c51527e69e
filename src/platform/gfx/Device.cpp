/*
 * Presents a Direct3D-style device over a shared DeviceCore that owns the GL context and the
 * current state. Setters check stage, sampler and value ranges, write into core->State(), and
 * return D3DERR_INVALIDCALL for anything unsupported. Every texture, buffer and surface made here
 * holds the same core, and binding calls refuse objects of another core. A simulated loss moves
 * the device from Lost to NotReset after a number of polls. Only Reset brings it back to Ok; until
 * then drawing and clearing do nothing.
 */
#include "platform/gfx/Device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl/DeviceCore.h"

namespace gk::gfx {
namespace {

// Only these five texture operations pass; any other value makes SetTextureStageState fail.
bool ValidOp(uint32_t v) {
  return v == D3DTOP_DISABLE || v == D3DTOP_SELECTARG1 || v == D3DTOP_SELECTARG2 || v == D3DTOP_MODULATE ||
         v == D3DTOP_BUMPENVMAP;
}
bool ValidArg(uint32_t v) {
  // An argument is one source selector no higher than D3DTA_TFACTOR, optionally with the
  // complement and alpha-replicate bits; any other bit set rejects it.
  return (v & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
         (v & D3DTA_SELECTMASK) <= D3DTA_TFACTOR;
}

uint32_t VertexCount(PrimitiveType type, uint32_t primitives) {
  // A list takes three vertices per triangle and a strip two more than its triangles: 4 triangles
  // need 12 or 6 vertices, and 0 triangles need none.
  return type == D3DPT_TRIANGLELIST ? primitives * 3 : (primitives ? primitives + 2 : 0);
}

}  // namespace

// Gives bytes per vertex: the position (16 when pretransformed, 12 otherwise), then the normal,
// the diffuse colour, and 8 bytes per texture coordinate set. An FVF with no position gives 0,
// which callers treat as invalid. Example: XYZ | DIFFUSE with one set is 12 + 4 + 8 = 24.
uint32_t FvfStride(uint32_t fvf) {
  uint32_t size = 0;
  // A pretransformed position wins when both position flags are set.
  if (fvf & D3DFVF_XYZRHW) {
    size += 16;
  } else if (fvf & D3DFVF_XYZ) {
    size += 12;
  } else {
    return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  return size;
}

// Out-of-range coordinates give 0; pixels are stored as RGBA bytes and returned packed as ARGB.
uint32_t Pixels::At(uint32_t x, uint32_t y) const {
  if (x >= width || y >= height) return 0;
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return ColorArgb(p[3], p[0], p[1], p[2]);
}

// ---- Device -------------------------------------------------------------------------------------------

Device::Device() = default;
Device::~Device() {
  if (!core) return;
  // The core's bindings hold the device's objects and every object holds the core: let go of the
  // bindings so that the core (and its GL context) goes with the last object still held elsewhere.
  core->ReleaseBindings();
}

// A null context gives nullptr without touching error. If InitGl fails, nullptr is returned and
// the device and its core are destroyed on return.
std::unique_ptr<Device> Device::FromContext(std::unique_ptr<GlContext> context,
                                            const PresentParameters& params, std::string* error) {
  if (!context) return nullptr;
  std::unique_ptr<Device> device(new Device());
  device->core = std::make_shared<DeviceCore>(std::move(context));
  if (!device->core->InitGl(params, error)) return nullptr;
  return device;
}

// When context creation fails, FromContext sees a null context and returns nullptr.
std::unique_ptr<Device> Device::CreateHeadless(const PresentParameters& params, std::string* error) {
  return FromContext(CreateHeadlessContext(error), params, error);
}

void Device::ReleaseIdleHeadlessResources() {
  ReleaseIdleHeadlessDisplay();
}

std::unique_ptr<Device> Device::CreateForWindow(SDL_Window* window, const PresentParameters& params,
                                                std::string* error) {
  return FromContext(CreateWindowContext(window, false, error), params, error);
}

std::unique_ptr<Device> Device::CreateForForeignWindow(unsigned long x11Window,
                                                       const PresentParameters& params, std::string* error) {
  // SDL video is started only if it is not already running. The foreign X11 window id is widened
  // and cast to the pointer SDL_CreateWindowFrom takes.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // The hint has to be set before SDL_CreateWindowFrom so that the adopted window is prepared for
  // OpenGL.
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(x11Window)));
  if (!window) {
    if (error) *error = std::string("SDL_CreateWindowFrom: ") + SDL_GetError();
    return nullptr;
  }
  return FromContext(CreateWindowContext(window, true, error), params, error);
}

void Device::MakeCurrent() {
  core->MakeCurrent();
}

HResult Device::TestCooperativeLevel() {
  // Example: after SimulateDeviceLoss(3), the first three polls report lost, and the third moves
  // the state to NotReset, so the fourth poll reports DEVICENOTRESET.
  switch (cooperative) {
    case Cooperative::Ok:
      return D3D_OK;
    case Cooperative::Lost:
      if (lostPollsLeft > 0 && --lostPollsLeft == 0) cooperative = Cooperative::NotReset;
      return D3DERR_DEVICELOST;
    case Cooperative::NotReset:
      return D3DERR_DEVICENOTRESET;
  }
  return D3DERR_DEVICELOST;
}

HResult Device::Reset(const PresentParameters& params) {
  // Reset is refused while the device is still Lost or inside a scene; from NotReset or Ok it
  // rebuilds the back buffer.
  if (cooperative == Cooperative::Lost) return D3DERR_DEVICELOST;
  if (inScene) return D3DERR_INVALIDCALL;
  // The device's own references (bound textures, buffers, targets) go with its states; after that every
  // default-pool object must be gone, as on Direct3D.
  core->ResetState();
  // Default-pool objects still held by the caller block the reset; bindings were already cleared
  // by ResetState, and the cooperative state stays as it was.
  if (core->DefaultPoolInUse()) return D3DERR_INVALIDCALL;
  if (!core->ResizeBackBuffer(params)) return D3DERR_INVALIDCALL;
  core->ResetState();
  cooperative = Cooperative::Ok;
  return D3D_OK;
}

HResult Device::BeginScene() {
  // Scenes do not nest: a second BeginScene without EndScene fails, and so does EndScene outside a
  // scene.
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  return D3D_OK;
}

HResult Device::EndScene() {
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  return D3D_OK;
}

HResult Device::Present() {
  // Present reports DEVICELOST in both Lost and NotReset, while Clear and Draw return D3D_OK and
  // do nothing until the device is Ok.
  if (cooperative != Cooperative::Ok) return D3DERR_DEVICELOST;
  core->Present();
  return D3D_OK;
}

HResult Device::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                      uint32_t stencil) {
  if (cooperative != Cooperative::Ok) return D3D_OK;
  core->Clear(rectCount, rects, flags, color, z, stencil);
  return D3D_OK;
}

HResult Device::SetRenderState(RenderStateType type, uint32_t value) {
  return core->State().SetRenderState(type, value);
}

HResult Device::SetScissorRect(const Rect& rect) {
  core->State().scissorRect = rect;
  return D3D_OK;
}

HResult Device::GetScissorRect(Rect* rect) const {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = core->State().scissorRect;
  return D3D_OK;
}

HResult Device::GetRenderState(RenderStateType type, uint32_t* value) const {
  return core->State().GetRenderState(type, value);
}

HResult Device::SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) {
  // Stages and samplers share one bound, kMaxStages; an index at or past it fails before any state
  // is touched.
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  StageState& st = core->State().stages[stage];
  switch (type) {
    // Operations and arguments are validated before they are stored, so a rejected value leaves
    // the stage as it was.
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      if (!ValidOp(value)) return D3DERR_INVALIDCALL;
      (type == D3DTSS_COLOROP ? st.colorOp : st.alphaOp) = value;
      return D3D_OK;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
      if (!ValidArg(value)) return D3DERR_INVALIDCALL;
      (type == D3DTSS_COLORARG1   ? st.colorArg1
       : type == D3DTSS_COLORARG2 ? st.colorArg2
       : type == D3DTSS_ALPHAARG1 ? st.alphaArg1
                                  : st.alphaArg2) = value;
      return D3D_OK;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
      // Bump matrix entries arrive as float bits inside a uint32_t; memcpy copies the bits
      // unconverted. The four enum values index 0 to 3 from BUMPENVMAT00.
      std::memcpy(&st.bumpEnvMat[type - D3DTSS_BUMPENVMAT00], &value, sizeof(float));
      return D3D_OK;
    case D3DTSS_TEXCOORDINDEX:
      // The coordinate index and the transform flags are stored without checks.
      st.texCoordIndex = value;
      return D3D_OK;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      st.textureTransformFlags = value;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) const {
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  const StageState& st = core->State().stages[stage];
  switch (type) {
    case D3DTSS_COLOROP:
      *value = st.colorOp;
      return D3D_OK;
    case D3DTSS_COLORARG1:
      *value = st.colorArg1;
      return D3D_OK;
    case D3DTSS_COLORARG2:
      *value = st.colorArg2;
      return D3D_OK;
    case D3DTSS_ALPHAOP:
      *value = st.alphaOp;
      return D3D_OK;
    case D3DTSS_ALPHAARG1:
      *value = st.alphaArg1;
      return D3D_OK;
    case D3DTSS_ALPHAARG2:
      *value = st.alphaArg2;
      return D3D_OK;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
      std::memcpy(value, &st.bumpEnvMat[type - D3DTSS_BUMPENVMAT00], sizeof(float));
      return D3D_OK;
    case D3DTSS_TEXCOORDINDEX:
      *value = st.texCoordIndex;
      return D3D_OK;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      *value = st.textureTransformFlags;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value) {
  if (sampler >= kMaxStages) return D3DERR_INVALIDCALL;
  SamplerState& s = core->State().samplers[sampler];
  uint32_t* field = nullptr;
  switch (type) {
    case D3DSAMP_ADDRESSU:
      field = &s.addressU;
      break;
    case D3DSAMP_ADDRESSV:
      field = &s.addressV;
      break;
    case D3DSAMP_MAGFILTER:
      field = &s.magFilter;
      break;
    case D3DSAMP_MINFILTER:
      field = &s.minFilter;
      break;
    case D3DSAMP_MIPFILTER:
      field = &s.mipFilter;
      break;
    default:
      return D3DERR_INVALIDCALL;
  }
  const bool address = type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV;
  // Address modes must lie from WRAP to CLAMP and filters must be no higher than LINEAR; unknown
  // types have already failed in the switch.
  if (address ? (value < D3DTADDRESS_WRAP || value > D3DTADDRESS_CLAMP) : value > D3DTEXF_LINEAR) {
    return D3DERR_INVALIDCALL;
  }
  // Only a real change marks the sampler dirty, so setting the current value again leaves it
  // clean.
  if (*field != value) {
    *field = value;
    core->MarkSamplerDirty(sampler);
  }
  return D3D_OK;
}

HResult Device::GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) const {
  if (sampler >= kMaxStages) return D3DERR_INVALIDCALL;
  const SamplerState& s = core->State().samplers[sampler];
  switch (type) {
    case D3DSAMP_ADDRESSU:
      *value = s.addressU;
      return D3D_OK;
    case D3DSAMP_ADDRESSV:
      *value = s.addressV;
      return D3D_OK;
    case D3DSAMP_MAGFILTER:
      *value = s.magFilter;
      return D3D_OK;
    case D3DSAMP_MINFILTER:
      *value = s.minFilter;
      return D3D_OK;
    case D3DSAMP_MIPFILTER:
      *value = s.mipFilter;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::SetTransform(TransformStateType type, const Matrix& matrix) {
  DeviceState& s = core->State();
  switch (type) {
    case D3DTS_WORLD:
      s.world = matrix;
      return D3D_OK;
    case D3DTS_VIEW:
      s.view = matrix;
      return D3D_OK;
    case D3DTS_PROJECTION:
      s.projection = matrix;
      return D3D_OK;
    case D3DTS_TEXTURE0:
    case D3DTS_TEXTURE1:
    case D3DTS_TEXTURE2:
    case D3DTS_TEXTURE3:
      // The four texture transforms are indexed from D3DTS_TEXTURE0, so TEXTURE2 lands in slot 2.
      s.textureTransforms[type - D3DTS_TEXTURE0] = matrix;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::GetTransform(TransformStateType type, Matrix* matrix) const {
  const DeviceState& s = core->State();
  switch (type) {
    case D3DTS_WORLD:
      *matrix = s.world;
      return D3D_OK;
    case D3DTS_VIEW:
      *matrix = s.view;
      return D3D_OK;
    case D3DTS_PROJECTION:
      *matrix = s.projection;
      return D3D_OK;
    case D3DTS_TEXTURE0:
    case D3DTS_TEXTURE1:
    case D3DTS_TEXTURE2:
    case D3DTS_TEXTURE3:
      *matrix = s.textureTransforms[type - D3DTS_TEXTURE0];
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::SetTexture(uint32_t stage, const TexturePtr& texture) {
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  // A null texture unbinds the stage; a texture from another core is refused.
  if (texture && texture->core != core) return D3DERR_INVALIDCALL;
  core->State().textures[stage] = texture;
  return D3D_OK;
}

HResult Device::SetFVF(uint32_t fvf) {
  // An FVF without a position has stride 0 and is refused, which keeps the previous FVF bound.
  if (FvfStride(fvf) == 0) return D3DERR_INVALIDCALL;
  core->State().fvf = fvf;
  return D3D_OK;
}

HResult Device::SetStreamSource(uint32_t stream, const VertexBufferPtr& buffer, uint32_t offsetBytes,
                                uint32_t stride) {
  // Only stream 0 exists; the offset and stride are stored here and checked at draw time.
  if (stream != 0) return D3DERR_INVALIDCALL;
  if (buffer && buffer->core != core) return D3DERR_INVALIDCALL;
  core->State().stream = buffer;
  core->State().streamOffset = offsetBytes;
  core->State().streamStride = stride;
  return D3D_OK;
}

HResult Device::SetIndices(const IndexBufferPtr& buffer) {
  if (buffer && buffer->core != core) return D3DERR_INVALIDCALL;
  core->State().indices = buffer;
  return D3D_OK;
}

// Only the null shader can be passed, so there is nothing to store.
HResult Device::SetVertexShader(std::nullptr_t) {
  return D3D_OK;
}

HResult Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  return Draw(type, startVertex, primitiveCount, false, 0, 0);
}

// The minimum index and vertex count are ignored; Draw bounds-checks the indices themselves.
HResult Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t, uint32_t,
                                     uint32_t startIndex, uint32_t primitiveCount) {
  return Draw(type, 0, primitiveCount, true, baseVertexIndex, startIndex);
}

HResult Device::Draw(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount, bool indexed,
                     int32_t baseVertex, uint32_t startIndex) {
  const DeviceState& state = core->State();
  // Only triangle lists and strips are drawn; other types fail even on a lost device, because this
  // check comes first.
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP) return D3DERR_INVALIDCALL;
  if (cooperative != Cooperative::Ok) return D3D_OK;  // a lost device swallows drawing, as Direct3D does
  if (!state.stream || state.streamStride == 0 || FvfStride(state.fvf) == 0) return D3DERR_INVALIDCALL;
  // The stride may exceed the FVF size, leaving unused bytes between vertices, but it may not be
  // smaller.
  if (state.streamStride < FvfStride(state.fvf)) return D3DERR_INVALIDCALL;
  if (state.stream->locked || (indexed && (!state.indices || state.indices->locked)))
    return D3DERR_INVALIDCALL;
  const uint32_t count = VertexCount(type, primitiveCount);
  if (count == 0) return D3D_OK;
  // Counts whole vertices after the offset: 100 bytes at offset 4 with stride 24 give 4, and an
  // offset at or past the end gives 0.
  const uint64_t available = state.stream->data.size() > state.streamOffset
                                 ? (state.stream->data.size() - state.streamOffset) / state.streamStride
                                 : 0;
  if (indexed) {
    const uint64_t indexCount = state.indices->data.size() / 2;
    // The index range must fit in the 16-bit index data, which holds size / 2 indices; a negative
    // base vertex is refused.
    if (uint64_t(startIndex) + count > indexCount || baseVertex < 0) return D3DERR_INVALIDCALL;
    // Indices that point past the vertex data would make GL read outside the buffer.
    const uint16_t* idx = reinterpret_cast<const uint16_t*>(state.indices->data.data()) + startIndex;
    // Example: indices up to 9 with base vertex 3 reach vertex 12, so at least 13 vertices must be
    // available.
    const uint16_t highest = *std::max_element(idx, idx + count);
    if (uint64_t(highest) + uint64_t(baseVertex) >= available) return D3DERR_INVALIDCALL;
  } else if (uint64_t(startVertex) + count > available) {
    return D3DERR_INVALIDCALL;
  }
  // A failure inside the core's draw becomes E_FAIL.
  return core->Draw(type, startVertex, count, indexed, baseVertex, startIndex) ? D3D_OK : E_FAIL;
}

HResult Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                              Pool pool, TexturePtr* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  // The output is cleared first, so every failure below leaves *texture null.
  texture->reset();
  if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
  const uint32_t maxSize = uint32_t(core->MaxTextureSize());
  if (width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  // Render targets must be default-pool A8R8G8B8; every other texture must be managed.
  if (renderTarget && (pool != D3DPOOL_DEFAULT || format != D3DFMT_A8R8G8B8)) return D3DERR_INVALIDCALL;
  if (!renderTarget && pool != D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (!SupportsTextureFormat(format)) return D3DERR_INVALIDCALL;
  uint32_t fullChain = 1;
  // The full chain halves the larger side down to 1, so 256 x 64 gives 9 levels. Render targets
  // get one level, a request of 0 gets the full chain, and larger requests are cut to it.
  for (uint32_t size = std::max(width, height); size > 1; size >>= 1) ++fullChain;
  const uint32_t levelCount = renderTarget ? 1 : (levels == 0 ? fullChain : std::min(levels, fullChain));

  auto result = std::shared_ptr<Texture>(new Texture());
  result->core = core;
  result->width = width;
  result->height = height;
  result->levelCount = levelCount;
  result->usage = usage;
  result->format = format;
  result->pool = pool;
  // A storage failure is reported as out of video memory; only render targets are tracked in the
  // default pool that Reset checks.
  if (!core->MakeTextureStorage(*result, renderTarget)) return D3DERR_OUTOFVIDEOMEMORY;
  if (renderTarget) core->TrackDefaultPool(result);
  *texture = std::move(result);
  return D3D_OK;
}

HResult Device::CreatePendingTexture(uint32_t width, uint32_t height, std::shared_ptr<PendingTexels> texels,
                                     TexturePtr* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (width == 0 || height == 0 || !texels) return D3DERR_INVALIDCALL;
  const uint32_t maxSize = uint32_t(core->MaxTextureSize());
  if (width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
  auto result = std::shared_ptr<Texture>(new Texture());
  result->core = core;
  result->width = width;
  result->height = height;
  // A pending texture is always a managed A8R8G8B8 texture with one level, and is not marked as
  // zero-filled.
  result->levelCount = 1;
  result->format = D3DFMT_A8R8G8B8;
  result->pool = D3DPOOL_MANAGED;
  result->contentsZero = false;
  result->pending = std::move(texels);
  // The name only: the storage comes with the texels, before the texture is first used (a driver may
  // clear new storage, which for a large picture costs as much as filling it).
  core->MakeTextureName(*result);
  *texture = std::move(result);
  return D3D_OK;
}

HResult Device::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                                   VertexBufferPtr* buffer) {
  // The buffer starts zero-filled in memory; the usage argument is ignored and the FVF is only
  // recorded.
  if (!buffer || length == 0) return D3DERR_INVALIDCALL;
  auto result = std::shared_ptr<VertexBuffer>(new VertexBuffer());
  result->core = core;
  result->fvf = fvf;
  result->pool = pool;
  result->data.assign(length, 0);
  *buffer = std::move(result);
  return D3D_OK;
}

HResult Device::CreateIndexBuffer(uint32_t length, uint32_t, Format format, Pool pool,
                                  IndexBufferPtr* buffer) {
  // Only 16-bit indices are accepted, matching the two-byte index reads in Draw.
  if (!buffer || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
  auto result = std::shared_ptr<IndexBuffer>(new IndexBuffer());
  result->core = core;
  result->pool = pool;
  result->data.assign(length, 0);
  *buffer = std::move(result);
  return D3D_OK;
}

HResult Device::GetBackBuffer(uint32_t swapChain, uint32_t index, SurfacePtr* surface) {
  if (swapChain != 0 || index != 0 || !surface) return D3DERR_INVALIDCALL;
  // Each call returns a new Surface for the same back buffer, so two results are different
  // pointers.
  auto result = std::shared_ptr<Surface>(new Surface());
  result->kind = Surface::Kind::BackBuffer;
  result->core = core;
  result->glName = core->BackColorName();  // a name only: whoever reads the back buffer makes its storage
  *surface = std::move(result);
  return D3D_OK;
}

HResult Device::GetRenderTarget(uint32_t index, SurfacePtr* surface) {
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  // An offscreen target set through SetRenderTarget is returned as that same surface; otherwise a
  // fresh back-buffer surface is returned.
  if (core->RenderTarget()) {
    *surface = core->RenderTarget();
    return D3D_OK;
  }
  return GetBackBuffer(0, 0, surface);
}

HResult Device::SetRenderTarget(uint32_t index, const SurfacePtr& surface) {
  if (index != 0 || !surface || surface->kind == Surface::Kind::DepthStencil) return D3DERR_INVALIDCALL;
  // A back-buffer surface sends drawing back to the back buffer; any other colour surface must
  // wrap a render-target texture of this core.
  if (surface->kind == Surface::Kind::BackBuffer) {
    core->SetRenderTarget(nullptr);
  } else {
    if (!surface->texture || surface->texture->core != core ||
        !(surface->texture->usage & D3DUSAGE_RENDERTARGET)) {
      return D3DERR_INVALIDCALL;
    }
    core->SetRenderTarget(surface);
  }
  return D3D_OK;
}

HResult Device::GetDepthStencilSurface(SurfacePtr* surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = core->DepthStencil();
  // The out-pointer is written even when there is no depth-stencil, and then NOTAVAILABLE is
  // returned.
  if (!*surface) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HResult Device::SetDepthStencilSurface(const SurfacePtr& surface) {
  // A null surface is accepted and passed on to the core.
  if (surface && surface->kind != Surface::Kind::DepthStencil) return D3DERR_INVALIDCALL;
  core->SetDepthStencil(surface);
  return D3D_OK;
}

HResult Device::GetDeviceCaps(Caps* caps) const {
  const uint32_t maxSize = uint32_t(core->MaxTextureSize());
  caps->textureOpCaps = D3DTEXOPCAPS_BUMPENVMAP;  // emulated by the fixed-function programs
  caps->maxTextureWidth = caps->maxTextureHeight = maxSize;
  caps->maxTextureBlendStages = kMaxStages;
  caps->maxSimultaneousTextures = kMaxStages;
  return D3D_OK;
}

// Only these three formats are reported; CreateTexture checks every format through this function.
bool Device::SupportsTextureFormat(Format format) const {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_V8U8;
}

const PresentParameters& Device::GetPresentParameters() const {
  return core->Params();
}

Pixels Device::ReadPixels(const SurfacePtr& surface) {
  // Depth-stencil surfaces and V8U8 textures cannot be read and give empty Pixels; a pending
  // texture is finished before it is read.
  if (!surface || surface->kind == Surface::Kind::DepthStencil) return {};
  if (surface->kind == Surface::Kind::BackBuffer) return core->ReadBackBuffer();
  if (!surface->texture || surface->texture->format == D3DFMT_V8U8) return {};
  surface->texture->FinishPending(true);
  return core->ReadTexture(surface->texture->glName, surface->texture->width, surface->texture->height);
}

Pixels Device::ReadBackBuffer() {
  SurfacePtr back;
  // The GetBackBuffer result goes unchecked; with these arguments and a non-null out-pointer it
  // returns D3D_OK.
  GetBackBuffer(0, 0, &back);
  return ReadPixels(back);
}

void Device::SimulateDeviceLoss(uint32_t lostPolls) {
  cooperative = Cooperative::Lost;
  // A count of 0 is raised to 1, so at least one poll reports the device lost before it asks for a
  // reset.
  lostPollsLeft = std::max<uint32_t>(lostPolls, 1);
}

uint64_t Device::GlStateChangeCount() const {
  return core->GlStateChangeCount();
}

std::string Device::RendererName() const {
  return core->RendererName();
}

}  // namespace gk::gfx
