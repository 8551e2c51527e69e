#pragma once
// The rendering device: a small Direct3D-9-shaped layer over OpenGL 3.3 core. Callers set render,
// texture-stage and sampler states, transforms, a vertex format and buffers, and draw, exactly as they would
// on a Direct3D 9 device; GL stays behind this header. The device is the front end: it checks each call,
// records what was asked (DeviceState) and keeps the Direct3D protocol (scenes, loss, reset); its GL back
// end (gl/DeviceCore) caches the GL state and makes the GL calls.
//
// Conventions kept from Direct3D 9:
// - Matrices are row-vector (p' = p x M) and row-major, as the helpers of platform/math build them;
//   projections map z to [0, 1].
// - Texel (0, 0) is the top-left of an image, and render targets are upright: what is drawn at the top-left
//   of a target is sampled at uv (0, 0).
// - Pre-transformed (D3DFVF_XYZRHW) positions are in pixels with pixel (x, y) centred on (x, y): a quad
//   from (x0 - 0.5, y0 - 0.5) to (x1 - 0.5, y1 - 0.5) covers pixels x0..x1-1, y0..y1-1 with texels 1:1.
// - Colours are A8R8G8B8 words.
// - The device starts, and is put back by Reset, with the Direct3D 9 default states.
//
// Several devices may live in one process (one per display). Every call works on the device's own GL
// context, which each call makes current as needed; MakeCurrent does it explicitly.
//
// Device loss: a GL context is not lost the way a Direct3D device is, but the protocol is kept whole:
// SimulateDeviceLoss() makes TestCooperativeLevel report D3DERR_DEVICELOST, then D3DERR_DEVICENOTRESET;
// Reset then requires every default-pool object (render-target textures) to have been released, and
// returns the device to its default states. Managed objects survive.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"
#include "platform/math/Matrix.h"

struct SDL_Window;

namespace gk::gfx {

class GlContext;

// Pixels read back from a surface: RGBA bytes, row 0 at the top.
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;

  // The pixel at (x, y) as A8R8G8B8; 0 outside.
  uint32_t At(uint32_t x, uint32_t y) const;
};

class Device {
 public:
  // A device without a window: an EGL surfaceless context (Mesa) with an FBO as back buffer of
  // params.backBufferWidth x params.backBufferHeight. Null, with the reason in *error, when EGL or GL 3.3
  // core is not available.
  [[nodiscard]] static std::unique_ptr<Device> CreateHeadless(const PresentParameters& params,
                                                              std::string* error = nullptr);
  // Lets go of what headless devices share (with a software renderer: its threads, caches and compiled
  // code) once none is alive. For a program that only probed the renderer before drawing in a window.
  static void ReleaseIdleHeadlessResources();
  // A device drawing into an SDL window made with SDL_WINDOW_OPENGL. The window stays the caller's.
  [[nodiscard]] static std::unique_ptr<Device> CreateForWindow(SDL_Window* window,
                                                               const PresentParameters& params,
                                                               std::string* error = nullptr);
  // A device drawing into a window that another program made (an X11 window id: screen-saver hosts and the
  // preview). The SDL window wrapping it belongs to the device.
  [[nodiscard]] static std::unique_ptr<Device> CreateForForeignWindow(unsigned long x11Window,
                                                                      const PresentParameters& params,
                                                                      std::string* error = nullptr);

  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  void MakeCurrent();

  // ---- frame ----
  [[nodiscard]] HResult TestCooperativeLevel();
  [[nodiscard]] HResult Reset(const PresentParameters& params);
  [[nodiscard]] HResult BeginScene();
  HResult EndScene();
  // Shows the back buffer (window), or waits until the frame is drawn and keeps it for reading (headless).
  [[nodiscard]] HResult Present();
  // rects null: the whole render target. colour A8R8G8B8.
  HResult Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil);

  // ---- state ----
  HResult SetRenderState(RenderStateType state, uint32_t value);
  HResult GetRenderState(RenderStateType state, uint32_t* value) const;
  HResult SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value);
  HResult GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) const;
  HResult SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value);
  HResult GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) const;
  HResult SetTransform(TransformStateType state, const Matrix& matrix);
  HResult GetTransform(TransformStateType state, Matrix* matrix) const;
  // The rectangle (target pixels, row 0 at the top) that draws and clears keep to while
  // D3DRS_SCISSORTESTENABLE is set; the part outside the target is ignored.
  HResult SetScissorRect(const Rect& rect);
  HResult GetScissorRect(Rect* rect) const;
  HResult SetTexture(uint32_t stage, const TexturePtr& texture);
  HResult SetFVF(uint32_t fvf);
  HResult SetStreamSource(uint32_t stream, const VertexBufferPtr& buffer, uint32_t offsetBytes,
                          uint32_t stride);
  HResult SetIndices(const IndexBufferPtr& buffer);
  // Only null is accepted: drawing always goes through the fixed-function emulation or an effect pass.
  HResult SetVertexShader(std::nullptr_t);

  // ---- drawing ----
  HResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
  HResult DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                               uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);

  // ---- resources ----
  // levels 0: a full mip chain. Render targets: D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
  // one level. Managed textures: A8R8G8B8, X8R8G8B8 or V8U8.
  [[nodiscard]] HResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      Format format, Pool pool, TexturePtr* texture);
  // A managed A8R8G8B8 texture of one level whose texels come from `texels` (see PendingTexels) before
  // it is first drawn with, locked or read; the device makes its storage with those texels.
  [[nodiscard]] HResult CreatePendingTexture(uint32_t width, uint32_t height,
                                             std::shared_ptr<PendingTexels> texels, TexturePtr* texture);
  [[nodiscard]] HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                           VertexBufferPtr* buffer);
  [[nodiscard]] HResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                          IndexBufferPtr* buffer);

  HResult GetBackBuffer(uint32_t swapChain, uint32_t index, SurfacePtr* surface);
  HResult GetRenderTarget(uint32_t index, SurfacePtr* surface);
  // index 0 only; a texture-level surface of a render-target texture or the back buffer.
  HResult SetRenderTarget(uint32_t index, const SurfacePtr& surface);
  HResult GetDepthStencilSurface(SurfacePtr* surface);
  // null: no depth buffer.
  HResult SetDepthStencilSurface(const SurfacePtr& surface);

  HResult GetDeviceCaps(Caps* caps) const;
  // Whether textures of the format can be made (D3DFMT_A8R8G8B8, X8R8G8B8, V8U8).
  bool SupportsTextureFormat(Format format) const;
  const PresentParameters& GetPresentParameters() const;

  // ---- outside the Direct3D shape ----
  // The pixels of a surface (back buffer or render-target level) as RGBA, row 0 at the top.
  Pixels ReadPixels(const SurfacePtr& surface);
  // The back buffer as it stands after the last draw.
  Pixels ReadBackBuffer();
  // Test hook: the device behaves as lost until TestCooperativeLevel has reported it lostPolls times, then
  // wants a Reset.
  void SimulateDeviceLoss(uint32_t lostPolls = 1);
  // How many GL state changes the device has sent (state filtering is observable through it).
  uint64_t GlStateChangeCount() const;
  std::string RendererName() const;

 private:
  friend class Effect;
  friend class EffectLibrary;
  Device();
  static std::unique_ptr<Device> FromContext(std::unique_ptr<GlContext> context,
                                             const PresentParameters& params, std::string* error);
  // Checks a draw against the recorded state and the bound buffers, then hands it to the back end.
  HResult Draw(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount, bool indexed,
               int32_t baseVertex, uint32_t startIndex);

  // The GL back end: the recorded state, the GL state cache and the GL calls. Every device object holds
  // it too, so that it lives as long as the last of them.
  std::shared_ptr<DeviceCore> core;
  // Loss and reset as Direct3D reports them.
  enum class Cooperative { Ok, Lost, NotReset };
  Cooperative cooperative = Cooperative::Ok;
  uint32_t lostPollsLeft = 0;
  bool inScene = false;
};

}  // namespace gk::gfx
