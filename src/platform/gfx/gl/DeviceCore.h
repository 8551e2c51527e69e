#pragma once
// The GL side of a device: its context, the Direct3D-shaped state it was given, the GL state it last sent
// (so that unchanged state is not sent again), its programs and its back buffer. Internal to the gfx layer.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/math/Matrix.h"

namespace gk::gfx {

class Effect;
struct EffectPassProgram;

constexpr uint32_t kMaxStages = 4;    // texture stages and samplers the device emulates
constexpr uint32_t kMaxTexUnits = 8;  // texture units effects may use

// Attribute locations shared by the fixed-function programs and the effect programs.
enum AttributeLocation : GLuint {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribColor = 2,
  kAttribTexCoord0 = 3,  // ..6
};

struct StageState {
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  float bumpEnvMat[4];
  uint32_t texCoordIndex, textureTransformFlags;
};

struct SamplerState {
  uint32_t addressU, addressV, magFilter, minFilter, mipFilter;
};

// The Direct3D-shaped state that Reset puts back to its defaults.
struct DeviceState {
  bool zEnable = true, zWriteEnable = true, alphaBlendEnable = false, lighting = true;
  bool scissorEnable = false;
  Rect scissorRect;
  uint32_t srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO, cullMode = D3DCULL_CCW;
  uint32_t textureFactor = 0xFFFFFFFF;
  std::array<StageState, kMaxStages> stages{};
  std::array<SamplerState, kMaxStages> samplers{};
  Matrix world, view, projection;
  std::array<Matrix, kMaxStages> textureTransforms;
  std::array<TexturePtr, kMaxStages> textures;
  uint32_t fvf = 0;
  VertexBufferPtr stream;
  uint32_t streamOffset = 0, streamStride = 0;
  IndexBufferPtr indices;

  static DeviceState Defaults(bool autoDepth);
};

// A fixed-function program and its uniform locations, keyed by the state that shapes it.
struct FixedProgram {
  GLuint program = 0;
  GLint worldViewProj = -1, targetSize = -1, textureFactor = -1;
  GLint texMatrix[kMaxStages] = {-1, -1, -1, -1};
  GLint bumpEnv[kMaxStages] = {-1, -1, -1, -1};
  // Last values sent, so that unchanged uniforms are not sent again.
  Matrix sentWvp;
  bool sentAny = false;
  float sentTarget[2] = {0, 0};
  uint32_t sentFactor = 0;
  Matrix sentTex[kMaxStages];
  float sentBump[kMaxStages][4] = {};
};

struct DeviceCore {
  explicit DeviceCore(std::unique_ptr<GlContext> context) : context(std::move(context)) {}
  ~DeviceCore();

  // ---- creation, reset ----
  bool InitGl(const PresentParameters& params, std::string* error);
  bool AllocateBackBuffer(std::string* error);
  void ResetState();

  void MakeCurrent() { context->MakeCurrent(); }
  HResult SetRenderState(RenderStateType type, uint32_t value);
  HResult GetRenderState(RenderStateType type, uint32_t* value) const;

  // ---- drawing ----
  HResult Draw(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount, bool indexed,
               int32_t baseVertex, uint32_t startIndex);
  void Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
             uint32_t stencil);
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

  // ---- cached GL state ----
  void UseProgram(GLuint program);
  void BindTexture(uint32_t unit, GLuint texture);
  void BindSampler(uint32_t unit, GLuint sampler);
  void UpdateSamplerObject(uint32_t stage);
  void SetEnabled(GLenum capability, bool on, int8_t& cached);
  void DepthMask(bool on);
  // The GL scissor test off (null), or on over `rect` (target pixels, row 0 at the top) on the bound
  // framebuffer; sent only when it changes.
  void SendScissor(const Rect* rect);
  void CountChange() { ++glStateChanges; }

  uint32_t TargetWidth() const;
  uint32_t TargetHeight() const;
  GLuint TargetTexture() const;

  // ---- resource registration ----
  void TrackDefaultPool(const std::shared_ptr<Texture>& texture) { defaultPool.push_back(texture); }
  bool DefaultPoolInUse();
  void DeleteTexture(GLuint name);
  void DeleteBuffer(GLuint name);

  std::unique_ptr<GlContext> context;
  PresentParameters params;
  // Internal format of A8R8G8B8 / X8R8G8B8 textures and of the back buffer (always given BGRA bytes).
  // Window devices use the unsized format, which Mesa stores as the bytes come (B8G8R8A8; GL_RGBA8 becomes
  // R8G8B8A8): llvmpipe draws an unblended, filtered picture into the window through its much cheaper
  // linear path only from BGRA textures. That path filters with 8-bit weights, so a scaled picture may
  // differ from the generic path by a level or two per channel; headless devices, whose frames are the
  // reference pixels, keep the sized format and the generic path.
  GLint colorInternalFormat = GL_RGBA8;
  DeviceState state;

  enum class Cooperative { Ok, Lost, NotReset };
  Cooperative cooperative = Cooperative::Ok;
  uint32_t lostPollsLeft = 0;
  bool inScene = false;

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

  // GL state last sent (-1: unknown).
  GLuint currentProgram = 0;
  std::array<GLuint, kMaxTexUnits> boundTextures{};
  std::array<GLuint, kMaxTexUnits> boundSamplers{};
  int8_t blendOn = -1, cullOn = -1, depthOn = -1, depthWrite = -1, scissorOn = -1;
  std::array<GLint, 4> sentScissor{-1, -1, -1, -1};
  GLenum blendSrc = 0xFFFFFFFF, blendDst = 0xFFFFFFFF, cullFace = 0xFFFFFFFF;  // GL_ZERO is 0: start unknown
  GLuint boundArrayBuffer = 0, boundElementBuffer = 0;
  uint32_t attribFvf = 0xFFFFFFFF, attribStride = 0;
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
