/*
 * Implements a Direct3D 9 style device on OpenGL 3.3 or later. It keeps a cache of GL state
 * (program, texture and sampler bindings, blend, cull, scissor, viewport, framebuffer attachments)
 * and issues a GL call only when a cached value differs, counting each one with CountChange. The
 * back buffer lives either in the window's own framebuffer or in the backColor texture and
 * backDepth renderbuffer attached to drawFbo. DecideBackBufferHome chooses once per frame,
 * BindTargets moves the frame into the texture when a draw needs depth, and Present shows the
 * result. Full depth clears wait until a draw wants depth. InitGl must run before anything draws.
 */
#include "platform/gfx/gl/DeviceCore.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/Device.h"
#include "platform/gfx/gl/EffectInternal.h"

namespace gk::gfx {
namespace {

// Maps a Direct3D blend factor to GL; any value not listed becomes GL_ONE.
GLenum GlBlend(uint32_t blend) {
  switch (blend) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}

// Splits an A8R8G8B8 word into RGBA floats in 0..1. For example, 0x80FF0000 gives (1, 0, 0,
// 128/255).
void ColorToFloats(uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

}  // namespace

// The context is made current so the deletes reach the right GL objects. A device that never got a
// context deletes nothing.
DeviceCore::~DeviceCore() {
  if (!context) return;
  context->MakeCurrent();
  for (auto& [key, program] : fixedPrograms) glDeleteProgram(program.program);
  glDeleteSamplers(static_cast<GLsizei>(samplerObjects.size()), samplerObjects.data());
  glDeleteTextures(1, &whiteTexture);
  glDeleteTextures(1, &backColor);
  glDeleteRenderbuffers(1, &backDepth);
  glDeleteFramebuffers(1, &drawFbo);
  glDeleteFramebuffers(1, &readFbo);
  glDeleteFramebuffers(1, &depthFbo);
  glDeleteVertexArrays(1, &vao);
  context.reset();
}

bool DeviceCore::InitGl(const PresentParameters& presentParams, std::string* error) {
  MakeCurrent();
  // epoxy reports the version as major * 10 + minor, so 33 means 3.3.
  if (epoxy_gl_version() < 33) {
    if (error) *error = "OpenGL 3.3 is not available";
    return false;
  }
  // The framebuffers and the vertex array are made before the back buffer, which needs them. The
  // one vertex array stays bound for the device's lifetime.
  params = presentParams;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenFramebuffers(1, &drawFbo);
  glGenFramebuffers(1, &readFbo);
  glGenFramebuffers(1, &depthFbo);
  // Window devices store 32-bit textures and the back buffer in the unsized format, which llvmpipe draws
  // through its cheaper linear path (see colorInternalFormat).
  if (context->IsWindow()) colorInternalFormat = GL_RGBA;
  // The window's framebuffer has row 0 at the bottom: drawing straight into it turns y with the clip origin,
  // which needs glClipControl (OpenGL 4.5 or GL_ARB_clip_control).
  canDrawToWindow =
      context->IsWindow() && (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
  glGenTextures(1, &backColor);
  glGenRenderbuffers(1, &backDepth);
  glGenSamplers(static_cast<GLsizei>(samplerObjects.size()), samplerObjects.data());
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  // The fixed-function path binds this 1x1 texture for a stage without a texture, so sampling it
  // gives opaque white.
  const uint32_t white = 0xFFFFFFFF;  // opaque white
  glTexImage2D(GL_TEXTURE_2D, 0, colorInternalFormat, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // GL_LEQUAL lets a pixel pass at a depth equal to the stored one.
  glDepthFunc(GL_LEQUAL);
  // Rows are packed with no padding in either direction. For example, a 3-texel V8U8 row is 6
  // bytes, not 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Runs after colorInternalFormat and canDrawToWindow are set, because both shape the storage
  // AllocateBackBuffer makes.
  if (!AllocateBackBuffer(error)) return false;
  ResetState();
  return true;
}

// On success the requested size is stored in params and backWidth/backHeight. Every binding cache
// that depends on the back buffer is reset, so the next BindTargets rebuilds them.
bool DeviceCore::AllocateBackBuffer(std::string* error) {
  uint32_t width = params.backBufferWidth, height = params.backBufferHeight;
  // A window device given a zero size takes its drawable's size. A headless one with a zero size
  // fails below.
  if (context->IsWindow() && (width == 0 || height == 0)) context->DrawableSize(&width, &height);
  if (width == 0 || height == 0) {
    if (error) *error = "the back buffer needs a width and a height";
    return false;
  }
  GLint maxSize = 0;
  // Checked against the renderbuffer limit because backDepth is a renderbuffer of the same size.
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width > uint32_t(maxSize) || height > uint32_t(maxSize)) {
    if (error) *error = "the back buffer is larger than the GL implementation allows";
    return false;
  }
  params.backBufferWidth = backWidth = width;
  params.backBufferHeight = backHeight = height;
  // When the frame may be drawn straight into the window, the texture and depth storage are made
  // only when first needed. Otherwise they are made at once.
  backStorageMade = false;
  if (!canDrawToWindow) EnsureBackStorage();
  // A renderbuffer name becomes an object when first bound; only an object can be attached.
  glBindRenderbuffer(GL_RENDERBUFFER, backDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // depthFbo holds only the depth-stencil buffer, with no colour buffer to draw or read, so
  // FlushDepthClear can clear depth without touching any colour.
  glBindFramebuffer(GL_FRAMEBUFFER, depthFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  // Leaves drawFbo bound. The unknown attachments force BindTargets to attach colour and depth
  // afresh.
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  boundWindow = false;
  depthClearPending = false;
  backHome = BackBufferHome::Undecided;
  lastFrameNeededTexture = frameUsedBackDepth = false;
  targetsDirty = true;
  attachedColor = attachedDepth = kUnknown;
  // The swap interval is applied again on every reallocation, so a resize picks up a changed
  // interval.
  if (context->IsWindow()) context->SetSwapInterval(params.presentationInterval);
  return true;
}

// Runs at most once per allocation. AllocateBackBuffer clears backStorageMade so that a resize
// makes the storage again at the new size.
void DeviceCore::EnsureBackStorage() {
  if (backStorageMade) return;
  backStorageMade = true;
  glBindTexture(GL_TEXTURE_2D, backColor);
  glTexImage2D(GL_TEXTURE_2D, 0, colorInternalFormat, GLsizei(backWidth), GLsizei(backHeight), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // glBindTexture changed the active unit's binding without saying which unit that is, so every
  // cached texture binding is forgotten.
  boundTextures.fill(kUnknown);
  // The renderbuffer binding is saved and restored around the allocation, so this call leaves GL
  // binding state as it found it.
  GLint renderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, backDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(backWidth), GLsizei(backHeight));
  glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
}

// When auto depth-stencil is on, the depth surface is a Surface naming backDepth, so BindTargets
// attaches the back buffer's own depth. Every sampler object is resent on next use, and no effect
// pass is active afterwards.
void DeviceCore::ResetState() {
  state = DeviceState::Defaults(params.enableAutoDepthStencil);
  renderTarget.reset();
  depthStencil.reset();
  // Without auto depth-stencil, depthStencil stays empty and BindTargets attaches no depth until
  // SetDepthStencil gives one.
  if (params.enableAutoDepthStencil) {
    auto surface = std::shared_ptr<Surface>(new Surface());
    surface->kind = Surface::Kind::DepthStencil;
    surface->glName = backDepth;
    depthStencil = surface;
  }
  targetsDirty = true;
  samplerDirty.fill(true);
  activeEffect = nullptr;
  activePass = nullptr;
}

// A render target without a texture counts as the back buffer for size and colour.
uint32_t DeviceCore::TargetWidth() const {
  return renderTarget && renderTarget->texture ? renderTarget->texture->width : backWidth;
}
uint32_t DeviceCore::TargetHeight() const {
  return renderTarget && renderTarget->texture ? renderTarget->texture->height : backHeight;
}
GLuint DeviceCore::TargetTexture() const {
  return renderTarget && renderTarget->texture ? renderTarget->texture->glName : backColor;
}

// Decided once per frame and kept until Present or AllocateBackBuffer sets Undecided again.
DeviceCore::BackBufferHome DeviceCore::DecideBackBufferHome() {
  if (backHome != BackBufferHome::Undecided) return backHome;
  backHome = BackBufferHome::Texture;
  // A frame that needed the depth buffer on the back buffer is likely followed by another: those stay in
  // backColor from the start instead of moving there halfway.
  if (canDrawToWindow && !lastFrameNeededTexture) {
    uint32_t w = 0, h = 0;
    context->DrawableSize(&w, &h);
    // The window is used only when the drawable matches the back buffer exactly. A drawable of
    // another size needs the scaled blit in Present.
    if (w == backWidth && h == backHeight) backHome = BackBufferHome::Window;
  }
  return backHome;
}

// Copies what the frame has drawn into the window so far into backColor, flipping it vertically,
// then points the rest of the frame at drawFbo. This is called from BindTargets when a draw first
// needs depth while the frame is in the window.
void DeviceCore::MoveBackBufferToTexture() {
  EnsureBackStorage();
  backHome = BackBufferHome::Texture;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColor, 0);
  attachedColor = backColor;
  // The window's row 0 is its bottom row; ours is the top.
  SendScissor(nullptr);
  // The destination rows run from backHeight down to 0, which flips the image. The scissor was
  // turned off just before because glBlitFramebuffer obeys it.
  glBlitFramebuffer(0, 0, GLint(backWidth), GLint(backHeight), 0, GLint(backHeight), GLint(backWidth), 0,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  boundWindow = false;
  targetsDirty = true;
  CountChange();
}

// upperLeftOrigin caches the last origin sent. Any value other than 0 or 1 never matches, so the
// first call always sends. Without clip control nothing is changed.
void DeviceCore::SetWindowOrigin(bool window) {
  if (!canDrawToWindow || upperLeftOrigin == int8_t(window)) return;
  // Same clip coordinates, y turned in the window: ours and the window's row 0 are both the top row.
  // Facing is decided before the turn, so culling removes the same triangles either way.
  glClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  upperLeftOrigin = int8_t(window);
  CountChange();
}

// Performs the deferred clear on depthFbo, whose attachment is the same depth buffer the targets
// use. Depth writes are forced on and the scissor off because glClear obeys both. The draw
// framebuffer is left as depthFbo, so targetsDirty makes the next BindTargets rebind.
void DeviceCore::FlushDepthClear() {
  if (!depthClearPending) return;
  EnsureBackStorage();
  depthClearPending = false;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFbo);
  if (pendingDepthMask & GL_DEPTH_BUFFER_BIT) {
    glClearDepth(pendingDepth);
    DepthMask(true);  // a clear writes depth whatever D3DRS_ZWRITEENABLE says
  }
  if (pendingDepthMask & GL_STENCIL_BUFFER_BIT) glClearStencil(pendingStencil);
  SendScissor(nullptr);
  glClear(pendingDepthMask);
  pendingDepthMask = 0;
  targetsDirty = true;
}

// Binds the framebuffer for the next draw or clear. wantDepth asks for the depth-stencil surface,
// which is given only when the back buffer is at least as large as the target. For example, an
// 800x600 back buffer with a 1024x1024 render target draws without depth.
void DeviceCore::BindTargets(bool wantDepth) {
  // A depth buffer smaller than the target would shrink the drawable area: it is left off instead.
  const bool depthFits = depthStencil && backWidth >= TargetWidth() && backHeight >= TargetHeight();
  const GLuint depth = wantDepth && depthFits ? depthStencil->glName : 0;
  // The window's framebuffer has no access to backDepth, so a back-buffer draw that wants depth
  // moves the frame into the texture first. frameUsedBackDepth then feeds Present's choice for the
  // next frame.
  if (!renderTarget) {
    if (DecideBackBufferHome() == BackBufferHome::Window && depth) MoveBackBufferToTexture();
    if (depth) frameUsedBackDepth = true;
  }
  const bool toWindow = DrawingToWindow();
  // Storage is needed for any depth, or when drawing into backColor.
  if (depth || (!toWindow && !renderTarget)) EnsureBackStorage();
  // Skips everything when nothing changed: same framebuffer kind and, off the window, the same
  // depth attachment. A colour change is caught through targetsDirty, which SetRenderTarget sets.
  if (!targetsDirty && toWindow == boundWindow && (toWindow || depth == attachedDepth)) return;
  targetsDirty = false;
  if (depth) FlushDepthClear();
  // The origin changes with the framebuffer kind, because clip control flips y only when drawing
  // to the window.
  SetWindowOrigin(toWindow);
  const uint32_t w = TargetWidth(), h = TargetHeight();
  // The viewport always covers the whole target.
  if (w != viewportW || h != viewportH) {
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    viewportW = w;
    viewportH = h;
    CountChange();
  }
  if (toWindow) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    boundWindow = true;
    CountChange();
    return;
  }
  const GLuint color = TargetTexture();
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  boundWindow = false;
  // Attachments on drawFbo are compared with the cached ones, so switching targets sends only the
  // part that changed.
  if (color != attachedColor) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    attachedColor = color;
    CountChange();
  }
  if (depth != attachedDepth) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    attachedDepth = depth;
    CountChange();
  }
}

// The window's framebuffer never counts as having depth, and an unknown attachment is treated as
// none.
bool DeviceCore::DepthAttached() const {
  return !boundWindow && attachedDepth != 0 && attachedDepth != kUnknown;
}

// The cached value is a tri-state: anything other than 0 or 1 never matches, which forces the next
// call through.
void DeviceCore::SetEnabled(GLenum capability, bool on, int8_t& cached) {
  if (cached == int8_t(on)) return;
  on ? glEnable(capability) : glDisable(capability);
  cached = int8_t(on);
  CountChange();
}

void DeviceCore::DepthMask(bool on) {
  if (depthWrite == int8_t(on)) return;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  depthWrite = int8_t(on);
  CountChange();
}

// A null rectangle turns the scissor test off. Otherwise the rectangle is clamped into the target
// with right >= left and bottom >= top, then sent only when its box differs from the last one
// sent.
void DeviceCore::SendScissor(const Rect* rect) {
  if (!rect) {
    SetEnabled(GL_SCISSOR_TEST, false, scissorOn);
    return;
  }
  const int32_t w = int32_t(TargetWidth()), h = int32_t(TargetHeight());
  // For example, in the window with h = 600, top = 100 and bottom = 200, the box's y is 600 - 200
  // = 400 and its height is 100.
  const int32_t left = std::clamp(rect->left, 0, w), right = std::clamp(rect->right, left, w);
  const int32_t top = std::clamp(rect->top, 0, h), bottom = std::clamp(rect->bottom, top, h);
  // Row 0 of a texture target is the top row; the window's row 0 is its bottom row.
  const std::array<GLint, 4> box{left, boundWindow ? h - bottom : top, right - left, bottom - top};
  SetEnabled(GL_SCISSOR_TEST, true, scissorOn);
  if (box == sentScissor) return;
  glScissor(box[0], box[1], box[2], box[3]);
  sentScissor = box;
  CountChange();
}

// Blend factors are sent only while blending is on, so cached factors may be stale while it is
// off; they are compared again when it turns back on.
void DeviceCore::ApplyRenderStates() {
  SetEnabled(GL_BLEND, state.alphaBlendEnable, blendOn);
  if (state.alphaBlendEnable) {
    const GLenum src = GlBlend(state.srcBlend), dst = GlBlend(state.destBlend);
    const bool separate = state.separateAlphaBlendEnable;
    // Without separate alpha blending, the alpha factors repeat the colour ones.
    const GLenum srcAlpha = separate ? GlBlend(state.srcBlendAlpha) : src;
    const GLenum dstAlpha = separate ? GlBlend(state.destBlendAlpha) : dst;
    if (src != blendSrc || dst != blendDst || srcAlpha != blendSrcAlpha || dstAlpha != blendDstAlpha) {
      glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
      blendSrc = src;
      blendDst = dst;
      blendSrcAlpha = srcAlpha;
      blendDstAlpha = dstAlpha;
      CountChange();
    }
  }
  SetEnabled(GL_CULL_FACE, state.cullMode != D3DCULL_NONE, cullOn);
  if (state.cullMode != D3DCULL_NONE) {
    // Row 0 of a target is its top, so a triangle that turns clockwise on the screen turns counter-clockwise
    // in GL window coordinates.
    const GLenum face = state.cullMode == D3DCULL_CCW ? GL_BACK : GL_FRONT;
    if (face != cullFace) {
      glCullFace(face);
      cullFace = face;
      CountChange();
    }
  }
  // Depth testing is turned on only with a depth buffer attached. The write mask is sent either
  // way.
  SetEnabled(GL_DEPTH_TEST, state.zEnable && DepthAttached(), depthOn);
  DepthMask(state.zWriteEnable);
}

void DeviceCore::UseProgram(GLuint program) {
  // currentProgram is compared by name, so ForgetProgram must reset it when a program is deleted,
  // in case the name comes back.
  if (program == currentProgram) return;
  glUseProgram(program);
  currentProgram = program;
  CountChange();
}

// Leaves the given unit active. Other code that binds textures relies on boundTextures only
// through this cache.
void DeviceCore::BindTexture(uint32_t unit, GLuint texture) {
  if (boundTextures[unit] == texture) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  boundTextures[unit] = texture;
  CountChange();
}

void DeviceCore::BindSampler(uint32_t unit, GLuint sampler) {
  if (boundSamplers[unit] == sampler) return;
  glBindSampler(unit, sampler);
  boundSamplers[unit] = sampler;
  CountChange();
}

// Sampler objects are rebuilt only when their stage is marked dirty; they are filled from
// state.samplers.
void DeviceCore::UpdateSamplerObject(uint32_t stage) {
  if (!samplerDirty[stage]) return;
  samplerDirty[stage] = false;
  const SamplerState& s = state.samplers[stage];
  const GLuint sampler = samplerObjects[stage];
  // For example, a linear min filter with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST. A mip
  // filter that is neither point nor linear uses no mipmaps.
  const bool linearMin = s.minFilter == D3DTEXF_LINEAR;
  GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  if (s.mipFilter == D3DTEXF_POINT)
    minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (s.mipFilter == D3DTEXF_LINEAR)
    minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
  // Magnification is linear only for D3DTEXF_LINEAR; any other value gives nearest.
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.magFilter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GlTextureAddress(s.addressU));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GlTextureAddress(s.addressV));
  CountChange();
}

// One GL program per fixed-function key, kept until the device is destroyed. A failed build is
// logged and returns null, and the next draw with that state tries again.
const FixedProgram* DeviceCore::FixedProgramFor() {
  const std::string key = FixedFunctionKey(state);
  auto found = fixedPrograms.find(key);
  if (found != fixedPrograms.end()) return &found->second;
  FixedProgram program;
  std::string error;
  if (!BuildFixedProgram(state, &program, &error)) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "fixed-function program: %s", error.c_str());
    return nullptr;
  }
  // The build left its program bound, so the cache records it; otherwise UseProgram would think
  // another program was still bound.
  currentProgram = program.program;  // the build left it in use
  return &fixedPrograms.emplace(key, program).first->second;
}

// Uploads run before any binding, because an upload binds its texture to unit 0 and would undo a
// binding made here.
void DeviceCore::ApplyFixedTextures(const FixedProgram&) {
  // Pixels still pending are uploaded first (an upload binds its texture to unit 0).
  for (const TexturePtr& texture : state.textures)
    if (texture) texture->FinishPending(true);
  // Stages are bound only up to the first disabled one. An enabled stage without a texture samples
  // the white texture.
  for (uint32_t s = 0; s < kMaxStages; ++s) {
    if (s > 0 && state.stages[s - 1].colorOp == D3DTOP_DISABLE) break;
    if (state.stages[s].colorOp == D3DTOP_DISABLE) break;
    const TexturePtr& texture = state.textures[s];
    BindTexture(s, texture ? texture->glName : whiteTexture);
    UpdateSamplerObject(s);
    BindSampler(s, samplerObjects[s]);
  }
}

// Needs state.stream, which it uses without a check. GL buffer names are made on first use, and
// data is uploaded whole whenever a buffer is marked dirty.
void DeviceCore::UploadBuffers() {
  VertexBuffer& vb = *state.stream;
  if (vb.glName == 0) glGenBuffers(1, &vb.glName);
  if (boundArrayBuffer != vb.glName) {
    glBindBuffer(GL_ARRAY_BUFFER, vb.glName);
    boundArrayBuffer = vb.glName;
  }
  // glBufferData replaces the whole store at the data's current size, so a buffer that grew or
  // shrank is handled the same way.
  if (vb.dirty) {
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb.data.size()), vb.data.data(), GL_DYNAMIC_DRAW);
    vb.dirty = false;
  }
  if (state.indices) {
    IndexBuffer& ib = *state.indices;
    if (ib.glName == 0) glGenBuffers(1, &ib.glName);
    if (boundElementBuffer != ib.glName) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib.glName);
      boundElementBuffer = ib.glName;
    }
    if (ib.dirty) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib.data.size()), ib.data.data(), GL_DYNAMIC_DRAW);
      ib.dirty = false;
    }
  }
}

// Points the vertex attributes at the stream's layout as the FVF describes it. For example, XYZ |
// DIFFUSE | TEX1 puts the position at byte 0, the colour at 12 and texture coordinate 0 at 16. The
// array buffer bound by UploadBuffers is the one each pointer captures, so that call must come
// first.
void DeviceCore::BindVertexInput(uint32_t baseVertex) {
  const uint32_t fvf = state.fvf;
  const uint32_t stride = state.streamStride;
  const uint64_t offset = uint64_t(state.streamOffset) + uint64_t(baseVertex) * stride;
  const GLuint buffer = state.stream->glName;
  // The cache is keyed on layout, stride, offset and buffer. DeleteBuffer resets attribBuffer so a
  // reused buffer name cannot match.
  if (fvf == attribFvf && stride == attribStride && offset == attribOffset && buffer == attribBuffer) return;
  attribFvf = fvf;
  attribStride = stride;
  attribOffset = offset;
  attribBuffer = buffer;
  CountChange();
  auto pointer = [&](uint64_t at) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + at));
  };
  uint64_t at = 0;
  glEnableVertexAttribArray(kAttribPosition);
  // Pre-transformed vertices carry four position floats, all others three.
  const GLint positionSize = (fvf & D3DFVF_XYZRHW) ? 4 : 3;
  glVertexAttribPointer(kAttribPosition, positionSize, GL_FLOAT, GL_FALSE, GLsizei(stride), pointer(at));
  at += positionSize * 4;
  if (fvf & D3DFVF_NORMAL) {
    glEnableVertexAttribArray(kAttribNormal);
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), pointer(at));
    at += 12;
  } else {
    glDisableVertexAttribArray(kAttribNormal);
    // An attribute the FVF lacks gets a constant value: normal (0, 0, 1), white colour, texture
    // coordinates (0, 0).
    glVertexAttrib3f(kAttribNormal, 0, 0, 1);
  }
  if (fvf & D3DFVF_DIFFUSE) {
    glEnableVertexAttribArray(kAttribColor);
    // A8R8G8B8 words are B, G, R, A bytes in memory.
    glVertexAttribPointer(kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), pointer(at));
    at += 4;
  } else {
    glDisableVertexAttribArray(kAttribColor);
    glVertexAttrib4f(kAttribColor, 1, 1, 1, 1);
  }
  // Up to four sets of two-float texture coordinates are bound; any beyond four are not.
  const uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i < texCount) {
      glEnableVertexAttribArray(kAttribTexCoord0 + i);
      glVertexAttribPointer(kAttribTexCoord0 + i, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), pointer(at));
      at += 8;
    } else {
      glDisableVertexAttribArray(kAttribTexCoord0 + i);
      glVertexAttrib2f(kAttribTexCoord0 + i, 0, 0);
    }
  }
}

// Returns false only when no fixed-function program could be built. An effect pass draws without
// that check.
bool DeviceCore::Draw(PrimitiveType type, uint32_t startVertex, uint32_t count, bool indexed,
                      int32_t baseVertex, uint32_t startIndex) {
  MakeCurrent();
  // Once on, the depth buffer stays on until a clear of the colour alone (switching it between draws
  // would cost the rasteriser a flush each time).
  BindTargets(state.zEnable || DepthAttached());
  // Render states follow the targets because the depth test depends on DepthAttached. The scissor
  // follows them because its y flip and clamp depend on the bound target.
  ApplyRenderStates();
  SendScissor(state.scissorEnable ? &state.scissorRect : nullptr);
  if (activePass) {
    ApplyEffectPass(*this, *activeEffect, *activePass);
  } else {
    const FixedProgram* found = FixedProgramFor();
    if (!found) return false;
    // The cached program is updated in place so its record of sent uniforms lasts across draws.
    auto& program = const_cast<FixedProgram&>(*found);
    UseProgram(program.program);
    ApplyFixedTextures(program);
    if (program.worldViewProj >= 0) {
      // World * view * projection; GL_TRUE makes GL transpose it on upload.
      const Matrix wvp = state.world * state.view * state.projection;
      // sentAny is false until the program's first draw, which forces every uniform to be sent
      // once.
      if (!program.sentAny || !(wvp == program.sentWvp)) {
        glUniformMatrix4fv(program.worldViewProj, 1, GL_TRUE, wvp.Data());
        program.sentWvp = wvp;
      }
    }
    if (program.targetSize >= 0) {
      const float target[2] = {float(TargetWidth()), float(TargetHeight())};
      if (!program.sentAny || target[0] != program.sentTarget[0] || target[1] != program.sentTarget[1]) {
        glUniform2fv(program.targetSize, 1, target);
        std::memcpy(program.sentTarget, target, sizeof target);
      }
    }
    if (program.textureFactor >= 0 && (!program.sentAny || program.sentFactor != state.textureFactor)) {
      float factor[4];
      ColorToFloats(state.textureFactor, factor);
      glUniform4fv(program.textureFactor, 1, factor);
      program.sentFactor = state.textureFactor;
    }
    for (uint32_t s = 0; s < kMaxStages; ++s) {
      if (program.texMatrix[s] >= 0 &&
          (!program.sentAny || !(program.sentTex[s] == state.textureTransforms[s]))) {
        glUniformMatrix4fv(program.texMatrix[s], 1, GL_TRUE, state.textureTransforms[s].Data());
        program.sentTex[s] = state.textureTransforms[s];
      }
      if (program.bumpEnv[s] >= 0 &&
          (!program.sentAny ||
           std::memcmp(program.sentBump[s], state.stages[s].bumpEnvMat, sizeof(float) * 4) != 0)) {
        glUniform4fv(program.bumpEnv[s], 1, state.stages[s].bumpEnvMat);
        std::memcpy(program.sentBump[s], state.stages[s].bumpEnvMat, sizeof(float) * 4);
      }
    }
    program.sentAny = true;
  }
  UploadBuffers();
  // Any primitive type other than a triangle list is drawn as a triangle strip.
  const GLenum mode = type == D3DPT_TRIANGLELIST ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
  if (indexed) {
    BindVertexInput(0);
    // Indices are 16-bit, so startIndex 10 starts at byte 20.
    glDrawElementsBaseVertex(mode, GLsizei(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * 2), baseVertex);
  } else {
    BindVertexInput(0);
    glDrawArrays(mode, GLint(startVertex), GLsizei(count));
  }
  return true;
}

// Clears colour, depth and stencil as Direct3D's Clear does, honouring the scissor rectangle. A
// full depth-stencil clear of the back buffer's size is only recorded, and FlushDepthClear
// performs it when a draw binds depth.
void DeviceCore::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
  MakeCurrent();
  // With the scissor test on, a clear keeps to the scissor rectangle as a draw does.
  if (state.scissorEnable && (rectCount == 0 || !rects)) {
    rectCount = 1;
    rects = &state.scissorRect;
  }
  // Depth and stencil flags are treated together, since both live in the one depth-stencil buffer.
  const bool depthFlags = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
  // A full clear of the depth buffer is held back until a draw tests depth: frames of flat pictures never
  // attach it (a depth buffer on the framebuffer keeps a software rasteriser off its fast paths, and off the
  // window's own framebuffer).
  const bool wholeDepth =
      (rectCount == 0 || !rects) && TargetWidth() == backWidth && TargetHeight() == backHeight;
  // Deferred clears accumulate: a later clear adds its buffers to the mask and replaces the stored
  // depth or stencil value.
  const bool deferDepth = depthFlags && depthStencil && wholeDepth;
  if (deferDepth) {
    depthClearPending = true;
    if (flags & D3DCLEAR_ZBUFFER) {
      pendingDepthMask |= GL_DEPTH_BUFFER_BIT;
      pendingDepth = std::clamp(z, 0.0f, 1.0f);
    }
    if (flags & D3DCLEAR_STENCIL) {
      pendingDepthMask |= GL_STENCIL_BUFFER_BIT;
      pendingStencil = GLint(stencil);
    }
  }
  // A deferred clear does not ask for depth, so a colour-only frame never attaches the depth
  // buffer.
  BindTargets(depthFlags && !deferDepth);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  // Depth and stencil are cleared right away only when a depth buffer is attached; otherwise the
  // flags have no effect here beyond any deferral.
  if (DepthAttached()) {
    if (flags & D3DCLEAR_ZBUFFER) {
      glClearDepth(std::clamp(z, 0.0f, 1.0f));
      DepthMask(true);  // a clear writes depth whatever D3DRS_ZWRITEENABLE says
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
      glClearStencil(GLint(stencil));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
  }
  // Nothing to clear, so nothing is bound or sent beyond BindTargets.
  if (!mask) return;
  if (rectCount == 0 || !rects) {
    SendScissor(nullptr);
    glClear(mask);
  } else {
    for (uint32_t i = 0; i < rectCount; ++i) {
      Rect r = rects[i];
      // Explicit rectangles are intersected with the scissor rectangle and then with the target.
      // Empty ones are skipped, and each remaining one is cleared through the scissor.
      if (state.scissorEnable && rects != &state.scissorRect) {
        r.left = std::max(r.left, state.scissorRect.left);
        r.top = std::max(r.top, state.scissorRect.top);
        r.right = std::min(r.right, state.scissorRect.right);
        r.bottom = std::min(r.bottom, state.scissorRect.bottom);
      }
      const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
      const int32_t right = std::min<int32_t>(r.right, int32_t(TargetWidth()));
      const int32_t bottom = std::min<int32_t>(r.bottom, int32_t(TargetHeight()));
      if (right <= left || bottom <= top) continue;
      SendScissor(&r);
      glClear(mask);
    }
  }
}

// Drops the entries whose textures are gone, then reports whether any texture in the pool still
// lives.
bool DeviceCore::DefaultPoolInUse() {
  std::erase_if(defaultPool, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
  return !defaultPool.empty();
}

// Cached bindings and attachments naming this texture are forgotten before deletion, so a new
// texture that gets the same name is bound afresh.
void DeviceCore::DeleteTexture(GLuint name) {
  if (!name) return;
  ScopedContext scope(context.get());
  for (auto& bound : boundTextures) {
    if (bound == name) bound = kUnknown;
  }
  if (attachedColor == name) {
    attachedColor = kUnknown;
    targetsDirty = true;
  }
  glDeleteTextures(1, &name);
}

void DeviceCore::DeleteBuffer(GLuint name) {
  if (!name) return;
  ScopedContext scope(context.get());
  // Deleting a buffer bound in the current context sets that binding to 0 in GL, and the caches
  // follow suit. attribBuffer is set to unknown so the attributes are pointed again.
  if (boundArrayBuffer == name) boundArrayBuffer = 0;
  if (boundElementBuffer == name) boundElementBuffer = 0;
  if (attribBuffer == name) attribBuffer = kUnknown;
  glDeleteBuffers(1, &name);
}

// On failure the previous parameters are restored and made again, and the call still returns
// false. If even that fails, both problems are logged.
bool DeviceCore::ResizeBackBuffer(const PresentParameters& presentParams) {
  MakeCurrent();
  const PresentParameters previous = params;
  params = presentParams;
  std::string error;
  if (AllocateBackBuffer(&error)) return true;
  params = previous;
  // The previous back buffer was had before; making it again only asks for what was given then.
  if (!AllocateBackBuffer(nullptr))
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "back buffer: %s; the previous one could not be made again",
                 error.c_str());
  return false;
}

// Drops the device's references to textures, buffers and surfaces. The GL state cached for them is
// left as it is.
void DeviceCore::ReleaseBindings() {
  state.textures = {};
  state.stream.reset();
  state.indices.reset();
  renderTarget.reset();
  depthStencil.reset();
}

GLint DeviceCore::MaxTextureSize() {
  MakeCurrent();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  return maxSize;
}

std::string DeviceCore::RendererName() {
  MakeCurrent();
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer ? renderer : "";
}

void DeviceCore::SetRenderTarget(SurfacePtr surface) {
  renderTarget = std::move(surface);
  targetsDirty = true;
}

void DeviceCore::SetDepthStencil(SurfacePtr surface) {
  depthStencil = std::move(surface);
  targetsDirty = true;
}

void DeviceCore::ForgetProgram(GLuint program) {
  if (currentProgram == program) currentProgram = kUnknown;
}

void DeviceCore::ForgetSampler(GLuint sampler) {
  for (auto& bound : boundSamplers) {
    if (bound == sampler) bound = kUnknown;
  }
}

// A V8U8 texture is stored as two signed bytes per texel; every other format as four BGRA bytes. A
// non-render-target texture is first filled from a zeroed shadow copy, for example 256 * 256 * 2 =
// 131072 bytes for V8U8. A render target is given storage with no data.
bool DeviceCore::MakeTextureStorage(Texture& texture, bool renderTarget) {
  MakeCurrent();
  const uint32_t width = texture.width, height = texture.height;
  const uint32_t texelBytes = texture.format == D3DFMT_V8U8 ? 2 : 4;
  if (!renderTarget) texture.shadow.assign(size_t(width) * height * texelBytes, 0);
  glGenTextures(1, &texture.glName);
  BindTexture(0, texture.glName);
  if (texture.format == D3DFMT_V8U8) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8_SNORM, GLsizei(width), GLsizei(height), 0, GL_RG, GL_BYTE,
                 texture.shadow.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, colorInternalFormat, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, renderTarget ? nullptr : texture.shadow.data());
    // X8R8G8B8 has no alpha, so sampling reads alpha as 1.
    if (texture.format == D3DFMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
  // Mipmaps beyond level 0 are generated from it; levelCount must be at least 1.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture.levelCount - 1));
  if (texture.levelCount > 1) glGenerateMipmap(GL_TEXTURE_2D);
  // Only running out of memory counts as failure, and the zeroed shadow is then kept.
  if (glGetError() == GL_OUT_OF_MEMORY) return false;
  // The zeros were only there to give the device defined contents; a lock makes them again.
  texture.shadow.clear();
  texture.shadow.shrink_to_fit();
  return true;
}

void DeviceCore::MakeTextureName(Texture& texture) {
  MakeCurrent();
  glGenTextures(1, &texture.glName);
}

void DeviceCore::Present() {
  MakeCurrent();
  // A frame that used back-buffer depth and ended in the texture makes the next frame start in the
  // texture, as DecideBackBufferHome reads it.
  lastFrameNeededTexture = frameUsedBackDepth && backHome != BackBufferHome::Window;
  frameUsedBackDepth = false;
  const bool window = context->IsWindow();
  // Deciding here also covers a frame that drew nothing.
  const bool drawnInWindow = window && DecideBackBufferHome() == BackBufferHome::Window;
  // Reset before the swap so the next frame decides afresh.
  backHome = BackBufferHome::Undecided;  // the next frame decides again
  if (drawnInWindow) {
    context->SwapBuffers();
  } else if (window) {
    boundWindow = false;
    SetWindowOrigin(false);
    EnsureBackStorage();
    uint32_t w = 0, h = 0;
    context->DrawableSize(&w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColor, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Our row 0 is the top; the window's is the bottom.
    // One texel per pixel needs no filtering: the same pixels, sampled once instead of four times.
    const bool sameSize = w == backWidth && h == backHeight;
    SendScissor(nullptr);
    // backColor's rows are flipped into the window and stretched to the drawable's size. Linear
    // filtering is used only when the sizes differ.
    glBlitFramebuffer(0, 0, GLint(backWidth), GLint(backHeight), 0, GLint(h), GLint(w), 0,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
    context->SwapBuffers();
  } else {
    // With no window there is nothing to swap; glFinish makes the frame complete before Present
    // returns.
    glFinish();  // a headless frame is complete when Present returns
  }
  targetsDirty = true;
}

// Returns RGBA bytes with the top row first, whichever home the frame is in.
Pixels DeviceCore::ReadBackBuffer() {
  MakeCurrent();
  if (DecideBackBufferHome() != BackBufferHome::Window) {
    EnsureBackStorage();
    return ReadTexture(backColor, backWidth, backHeight);
  }
  // Drawn straight into the window: its framebuffer, bottom row first.
  Pixels pixels;
  pixels.width = backWidth;
  pixels.height = backHeight;
  const size_t row = size_t(pixels.width) * 4;
  std::vector<uint8_t> upsideDown(row * pixels.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, GLsizei(pixels.width), GLsizei(pixels.height), GL_RGBA, GL_UNSIGNED_BYTE,
               upsideDown.data());
  pixels.rgba.resize(upsideDown.size());
  for (uint32_t y = 0; y < pixels.height; ++y) {
    // The window's framebuffer gives its bottom row first, so row y is copied from row height - 1
    // - y.
    std::memcpy(&pixels.rgba[y * row], &upsideDown[(pixels.height - 1 - y) * row], row);
  }
  // The read binding is put back to what the bound target uses, so later reads of the draw target
  // still work.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, boundWindow ? 0 : drawFbo);
  return pixels;
}

// Reads a texture through readFbo as RGBA bytes, top row of the texture first.
Pixels DeviceCore::ReadTexture(GLuint name, uint32_t width, uint32_t height) {
  Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  MakeCurrent();
  pixels.rgba.resize(size_t(pixels.width) * pixels.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  glReadPixels(0, 0, GLsizei(pixels.width), GLsizei(pixels.height), GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.rgba.data());
  // The texture is detached again, so readFbo holds no reference to it afterwards.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, boundWindow ? 0 : drawFbo);
  return pixels;
}

}  // namespace gk::gfx
