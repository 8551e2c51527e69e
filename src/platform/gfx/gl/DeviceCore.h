#pragma once
// The GL back end of a device: its context, the GL state it last sent (so that unchanged state is not sent
// again), its fixed-function programs, its back buffer and render-target bindings, and every GL call that
// drawing, clearing, presenting and reading back need. The device (the front end) checks what its caller
// asks, records it in the DeviceState this class keeps, and calls here to carry it out. Effects, compiled
// effects and resources reach the GL state through the accessors below. Internal to the gfx layer.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/DeviceState.h"
#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/gl/FixedFunction.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/math/Matrix.h"

namespace gk::gfx {

class Effect;
struct EffectPassProgram;
struct Pixels;

constexpr uint32_t kMaxTexUnits = 8;  // texture units effects may use

// Attribute locations shared by the fixed-function programs and the effect programs.
enum AttributeLocation : GLuint {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribColor = 2,
  kAttribTexCoord0 = 3,  // ..6
};

class DeviceCore {
 public:
  // A cached GL value (a name, an enum, a vertex format) not known: it matches no real one, so the next
  // use sends the state again. GL_ZERO and name 0 are real values.
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;

  explicit DeviceCore(std::unique_ptr<GlContext> context) : context(std::move(context)) {}
  ~DeviceCore();
  DeviceCore(const DeviceCore&) = delete;
  DeviceCore& operator=(const DeviceCore&) = delete;

  // ---- creation, reset ----
  // False, with the reason in *error, when GL 3.3 or the back buffer cannot be had.
  [[nodiscard]] bool InitGl(const PresentParameters& params, std::string* error);
  // Takes new present parameters and makes the back buffer for them; false, with the previous parameters
  // and back buffer kept, when they cannot be had.
  [[nodiscard]] bool ResizeBackBuffer(const PresentParameters& params);
  // The Direct3D default states, the back buffer as render target and the automatic depth buffer.
  void ResetState();
  // Lets go of every object the state holds (textures, buffers, targets), so that the back end goes with
  // the last device object still held elsewhere.
  void ReleaseBindings();

  void MakeCurrent() { context->MakeCurrent(); }
  GlContext* Context() const { return context.get(); }
  DeviceState& State() { return state; }
  const DeviceState& State() const { return state; }
  const PresentParameters& Params() const { return params; }
  // Internal format of A8R8G8B8 / X8R8G8B8 textures and of the back buffer (always given BGRA bytes).
  GLint ColorInternalFormat() const { return colorInternalFormat; }
  uint32_t BackWidth() const { return backWidth; }
  uint32_t BackHeight() const { return backHeight; }
  // The name of the back buffer's colour texture (its storage may come later).
  GLuint BackColorName() const { return backColor; }
  // A 1 x 1 opaque white texture, bound where no texture is.
  GLuint WhiteTexture() const { return whiteTexture; }
  uint64_t GlStateChangeCount() const { return glStateChanges; }
  GLint MaxTextureSize();
  std::string RendererName();

  // ---- render targets ----
  // null: the back buffer.
  void SetRenderTarget(SurfacePtr surface);
  const SurfacePtr& RenderTarget() const { return renderTarget; }
  // null: no depth buffer.
  void SetDepthStencil(SurfacePtr surface);
  const SurfacePtr& DepthStencil() const { return depthStencil; }
  uint32_t TargetWidth() const;
  uint32_t TargetHeight() const;

  // ---- drawing ----
  // Draws with the recorded state, which the device has checked. False when no program could be made.
  [[nodiscard]] bool Draw(PrimitiveType type, uint32_t startVertex, uint32_t vertexCount, bool indexed,
                          int32_t baseVertex, uint32_t startIndex);
  void Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
             uint32_t stencil);
  // Shows the back buffer (window) or waits until the frame is drawn (headless).
  void Present();
  // The pixels of the back buffer, or of a texture's level 0, as RGBA with row 0 at the top.
  Pixels ReadBackBuffer();
  Pixels ReadTexture(GLuint name, uint32_t width, uint32_t height);

  // ---- textures ----
  // Gives a new texture its GL name and storage (zeros for a managed texture, undefined for a render
  // target). False when the GL implementation runs out of memory.
  [[nodiscard]] bool MakeTextureStorage(Texture& texture, bool renderTarget);
  // A GL name alone, for a texture whose storage comes with its pending texels.
  void MakeTextureName(Texture& texture);
  void TrackDefaultPool(const std::shared_ptr<Texture>& texture) { defaultPool.push_back(texture); }
  bool DefaultPoolInUse();
  void DeleteTexture(GLuint name);
  void DeleteBuffer(GLuint name);

  // ---- cached GL state, for effects ----
  void UseProgram(GLuint program);
  // A program that something else left in use (glUseProgram after linking).
  void NoteProgramInUse(GLuint program) { currentProgram = program; }
  // A program or sampler object about to be deleted is no longer taken as bound.
  void ForgetProgram(GLuint program);
  void ForgetSampler(GLuint sampler);
  void BindTexture(uint32_t unit, GLuint texture);
  void BindSampler(uint32_t unit, GLuint sampler);
  void MarkSamplerDirty(uint32_t stage) { samplerDirty[stage] = true; }
  void MarkAllSamplersDirty() { samplerDirty.fill(true); }
  // The effect pass drawing now, if any; null pass: the fixed-function emulation draws.
  void SetActivePass(Effect* effect, const EffectPassProgram* pass) {
    activeEffect = effect;
    activePass = pass;
  }
  Effect* ActiveEffect() const { return activeEffect; }

 private:
  [[nodiscard]] bool AllocateBackBuffer(std::string* error);
  // wantDepth: the draw tests depth, or the clear writes it. The depth-stencil buffer stays off the
  // framebuffer otherwise (its contents are kept), which lets a software rasteriser take its fast path
  // for plain textured quads.
  void BindTargets(bool wantDepth);
  // Where this frame's back buffer is: the window's own framebuffer when it can be (no copy at present),
  // otherwise backColor. Decided by the first use of the back buffer after a present.
  enum class BackBufferHome { Undecided, Window, Texture };
  BackBufferHome DecideBackBufferHome();
  // Moves the frame drawn so far from the window's framebuffer into backColor; the rest of the frame is
  // drawn there (a draw needs the depth buffer, which lives beside backColor).
  void MoveBackBufferToTexture();
  // Gives backColor and backDepth their storage. A window device that draws straight into the window
  // makes them only when a frame first needs them (a depth buffer, a copy of the back buffer): a show of
  // flat pictures never holds two screen-sized buffers it does not use.
  void EnsureBackStorage();
  bool DrawingToWindow() const { return backHome == BackBufferHome::Window && !renderTarget; }
  void SetWindowOrigin(bool window);
  // The depth buffer is on the bound framebuffer.
  bool DepthAttached() const;
  // Applies a depth/stencil clear that was held back until the depth buffer is next attached.
  void FlushDepthClear();
  void ApplyRenderStates();
  void ApplyFixedTextures(const FixedProgram& program);
  const FixedProgram* FixedProgramFor();
  void BindVertexInput(uint32_t baseVertex);
  void UploadBuffers();
  void UpdateSamplerObject(uint32_t stage);
  void SetEnabled(GLenum capability, bool on, int8_t& cached);
  void DepthMask(bool on);
  // The GL scissor test off (null), or on over `rect` (target pixels, row 0 at the top) on the bound
  // framebuffer; sent only when it changes.
  void SendScissor(const Rect* rect);
  void CountChange() { ++glStateChanges; }
  GLuint TargetTexture() const;

  std::unique_ptr<GlContext> context;
  PresentParameters params;
  // Window devices use the unsized format, which Mesa stores as the bytes come (B8G8R8A8; GL_RGBA8 becomes
  // R8G8B8A8): llvmpipe draws an unblended, filtered picture into the window through its much cheaper
  // linear path only from BGRA textures. That path filters with 8-bit weights, so a scaled picture may
  // differ from the generic path by a level or two per channel; headless devices, whose frames are the
  // reference pixels, keep the sized format and the generic path.
  GLint colorInternalFormat = GL_RGBA8;
  DeviceState state;

  // Back buffer: colour texture and depth-stencil renderbuffer; drawn through drawFbo.
  GLuint backColor = 0, backDepth = 0;
  bool backStorageMade = false;  // backColor and backDepth have storage of the back buffer's size
  uint32_t backWidth = 0, backHeight = 0;
  GLuint drawFbo = 0, readFbo = 0;
  GLuint depthFbo = 0;  // the depth-stencil buffer alone, for clearing it while it is detached
  // Window devices: the frame may be drawn straight into the window (y turned by the clip origin) while it
  // needs no depth buffer and the back buffer has the drawable's size.
  bool canDrawToWindow = false;
  BackBufferHome backHome = BackBufferHome::Undecided;
  bool lastFrameNeededTexture = false;
  int8_t upperLeftOrigin = -1;
  bool boundWindow = false;         // the window's framebuffer is bound (rather than drawFbo)
  bool frameUsedBackDepth = false;  // this frame drew on the back buffer with the depth buffer
  // A full clear of the depth-stencil buffer not done yet: a frame that never tests depth never pays for it.
  bool depthClearPending = false;
  GLbitfield pendingDepthMask = 0;
  float pendingDepth = 1.0f;
  GLint pendingStencil = 0;
  GLuint vao = 0;
  GLuint whiteTexture = 0;
  std::array<GLuint, kMaxStages> samplerObjects{};
  std::array<bool, kMaxStages> samplerDirty{};

  SurfacePtr renderTarget;  // null: the back buffer
  SurfacePtr depthStencil;  // null: none
  bool targetsDirty = true;
  GLuint attachedColor = 0, attachedDepth = 0;

  // GL state last sent (-1 or kUnknown: unknown).
  GLuint currentProgram = 0;
  std::array<GLuint, kMaxTexUnits> boundTextures{};
  std::array<GLuint, kMaxTexUnits> boundSamplers{};
  int8_t blendOn = -1, cullOn = -1, depthOn = -1, depthWrite = -1, scissorOn = -1;
  std::array<GLint, 4> sentScissor{-1, -1, -1, -1};
  GLenum blendSrc = kUnknown, blendDst = kUnknown, cullFace = kUnknown;
  GLenum blendSrcAlpha = kUnknown, blendDstAlpha = kUnknown;
  GLuint boundArrayBuffer = 0, boundElementBuffer = 0;
  uint32_t attribFvf = kUnknown, attribStride = 0;
  uint64_t attribOffset = ~0ull;
  GLuint attribBuffer = 0;
  uint32_t viewportW = 0, viewportH = 0;
  uint64_t glStateChanges = 0;

  std::unordered_map<std::string, FixedProgram> fixedPrograms;
  std::vector<std::weak_ptr<Texture>> defaultPool;

  // The effect pass drawing now, if any.
  Effect* activeEffect = nullptr;
  const EffectPassProgram* activePass = nullptr;
};

}  // namespace gk::gfx
