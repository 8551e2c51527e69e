#include "platform/gfx/Device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl/DeviceCore.h"
#include "platform/gfx/gl/EffectInternal.h"
#include "platform/gfx/gl/FixedFunction.h"

namespace gk::gfx {
namespace {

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

bool ValidBlend(uint32_t v) {
  return v >= D3DBLEND_ZERO && v <= D3DBLEND_INVDESTCOLOR;
}
bool ValidOp(uint32_t v) {
  return v == D3DTOP_DISABLE || v == D3DTOP_SELECTARG1 || v == D3DTOP_SELECTARG2 || v == D3DTOP_MODULATE ||
         v == D3DTOP_BUMPENVMAP;
}
bool ValidArg(uint32_t v) {
  return (v & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
         (v & D3DTA_SELECTMASK) <= D3DTA_TFACTOR;
}

void ColorToFloats(uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

uint32_t VertexCount(PrimitiveType type, uint32_t primitives) {
  return type == D3DPT_TRIANGLELIST ? primitives * 3 : (primitives ? primitives + 2 : 0);
}

}  // namespace

uint32_t FvfStride(uint32_t fvf) {
  uint32_t size = 0;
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

uint32_t Pixels::At(uint32_t x, uint32_t y) const {
  if (x >= width || y >= height) return 0;
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return ColorArgb(p[3], p[0], p[1], p[2]);
}

// ---- DeviceState --------------------------------------------------------------------------------------

DeviceState DeviceState::Defaults(bool autoDepth) {
  DeviceState s;
  s.zEnable = autoDepth;
  for (uint32_t i = 0; i < kMaxStages; ++i) {
    StageState& st = s.stages[i];
    st.colorOp = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st.colorArg1 = D3DTA_TEXTURE;
    st.colorArg2 = D3DTA_CURRENT;
    st.alphaOp = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st.alphaArg1 = D3DTA_TEXTURE;
    st.alphaArg2 = D3DTA_CURRENT;
    std::fill(std::begin(st.bumpEnvMat), std::end(st.bumpEnvMat), 0.0f);
    st.texCoordIndex = i;
    st.textureTransformFlags = D3DTTFF_DISABLE;
    s.samplers[i] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE};
  }
  return s;
}

// ---- DeviceCore ---------------------------------------------------------------------------------------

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
  if (epoxy_gl_version() < 33) {
    if (error) *error = "OpenGL 3.3 is not available";
    return false;
  }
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
  const uint32_t white = 0xFFFFFFFF;
  glTexImage2D(GL_TEXTURE_2D, 0, colorInternalFormat, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDepthFunc(GL_LEQUAL);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!AllocateBackBuffer(error)) return false;
  ResetState();
  return true;
}

bool DeviceCore::AllocateBackBuffer(std::string* error) {
  uint32_t width = params.backBufferWidth, height = params.backBufferHeight;
  if (context->IsWindow() && (width == 0 || height == 0)) context->DrawableSize(&width, &height);
  if (width == 0 || height == 0) {
    if (error) *error = "the back buffer needs a width and a height";
    return false;
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width > uint32_t(maxSize) || height > uint32_t(maxSize)) {
    if (error) *error = "the back buffer is larger than the GL implementation allows";
    return false;
  }
  params.backBufferWidth = backWidth = width;
  params.backBufferHeight = backHeight = height;
  backStorageMade = false;
  if (!canDrawToWindow) EnsureBackStorage();
  // A renderbuffer name becomes an object when first bound; only an object can be attached.
  glBindRenderbuffer(GL_RENDERBUFFER, backDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, depthFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  boundWindow = false;
  depthClearPending = false;
  backHome = BackBufferHome::Undecided;
  lastFrameNeededTexture = frameUsedBackDepth = false;
  targetsDirty = true;
  attachedColor = attachedDepth = 0xFFFFFFFF;
  if (context->IsWindow()) context->SetSwapInterval(params.presentationInterval);
  return true;
}

void DeviceCore::EnsureBackStorage() {
  if (backStorageMade) return;
  backStorageMade = true;
  glBindTexture(GL_TEXTURE_2D, backColor);
  glTexImage2D(GL_TEXTURE_2D, 0, colorInternalFormat, GLsizei(backWidth), GLsizei(backHeight), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  boundTextures.fill(0xFFFFFFFF);
  GLint renderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, backDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(backWidth), GLsizei(backHeight));
  glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
}

void DeviceCore::ResetState() {
  state = DeviceState::Defaults(params.enableAutoDepthStencil);
  renderTarget.reset();
  depthStencil.reset();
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

uint32_t DeviceCore::TargetWidth() const {
  return renderTarget && renderTarget->texture ? renderTarget->texture->width : backWidth;
}
uint32_t DeviceCore::TargetHeight() const {
  return renderTarget && renderTarget->texture ? renderTarget->texture->height : backHeight;
}
GLuint DeviceCore::TargetTexture() const {
  return renderTarget && renderTarget->texture ? renderTarget->texture->glName : backColor;
}

DeviceCore::BackBufferHome DeviceCore::DecideBackBufferHome() {
  if (backHome != BackBufferHome::Undecided) return backHome;
  backHome = BackBufferHome::Texture;
  // A frame that needed the depth buffer on the back buffer is likely followed by another: those stay in
  // backColor from the start instead of moving there halfway.
  if (canDrawToWindow && !lastFrameNeededTexture) {
    uint32_t w = 0, h = 0;
    context->DrawableSize(&w, &h);
    if (w == backWidth && h == backHeight) backHome = BackBufferHome::Window;
  }
  return backHome;
}

void DeviceCore::MoveBackBufferToTexture() {
  EnsureBackStorage();
  backHome = BackBufferHome::Texture;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColor, 0);
  attachedColor = backColor;
  // The window's row 0 is its bottom row; ours is the top.
  SendScissor(nullptr);
  glBlitFramebuffer(0, 0, GLint(backWidth), GLint(backHeight), 0, GLint(backHeight), GLint(backWidth), 0,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  boundWindow = false;
  targetsDirty = true;
  CountChange();
}

void DeviceCore::SetWindowOrigin(bool window) {
  if (!canDrawToWindow || upperLeftOrigin == int8_t(window)) return;
  // Same clip coordinates, y turned in the window: ours and the window's row 0 are both the top row.
  // Facing is decided before the turn, so culling removes the same triangles either way.
  glClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  upperLeftOrigin = int8_t(window);
  CountChange();
}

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

void DeviceCore::BindTargets(bool wantDepth) {
  // A depth buffer smaller than the target would shrink the drawable area: it is left off instead.
  const bool depthFits = depthStencil && backWidth >= TargetWidth() && backHeight >= TargetHeight();
  const GLuint depth = wantDepth && depthFits ? depthStencil->glName : 0;
  if (!renderTarget) {
    if (DecideBackBufferHome() == BackBufferHome::Window && depth) MoveBackBufferToTexture();
    if (depth) frameUsedBackDepth = true;
  }
  const bool toWindow = DrawingToWindow();
  if (depth || (!toWindow && !renderTarget)) EnsureBackStorage();
  if (!targetsDirty && toWindow == boundWindow && (toWindow || depth == attachedDepth)) return;
  targetsDirty = false;
  if (depth) FlushDepthClear();
  SetWindowOrigin(toWindow);
  const uint32_t w = TargetWidth(), h = TargetHeight();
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

bool DeviceCore::DepthAttached() const {
  return !boundWindow && attachedDepth != 0 && attachedDepth != 0xFFFFFFFF;
}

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

void DeviceCore::SendScissor(const Rect* rect) {
  if (!rect) {
    SetEnabled(GL_SCISSOR_TEST, false, scissorOn);
    return;
  }
  const int32_t w = int32_t(TargetWidth()), h = int32_t(TargetHeight());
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

void DeviceCore::ApplyRenderStates() {
  SetEnabled(GL_BLEND, state.alphaBlendEnable, blendOn);
  if (state.alphaBlendEnable) {
    const GLenum src = GlBlend(state.srcBlend), dst = GlBlend(state.destBlend);
    if (src != blendSrc || dst != blendDst) {
      glBlendFunc(src, dst);
      blendSrc = src;
      blendDst = dst;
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
  SetEnabled(GL_DEPTH_TEST, state.zEnable && DepthAttached(), depthOn);
  DepthMask(state.zWriteEnable);
}

void DeviceCore::UseProgram(GLuint program) {
  if (program == currentProgram) return;
  glUseProgram(program);
  currentProgram = program;
  CountChange();
}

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

void DeviceCore::UpdateSamplerObject(uint32_t stage) {
  if (!samplerDirty[stage]) return;
  samplerDirty[stage] = false;
  const SamplerState& s = state.samplers[stage];
  const GLuint sampler = samplerObjects[stage];
  const bool linearMin = s.minFilter == D3DTEXF_LINEAR;
  GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  if (s.mipFilter == D3DTEXF_POINT)
    minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (s.mipFilter == D3DTEXF_LINEAR)
    minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.magFilter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GlTextureAddress(s.addressU));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GlTextureAddress(s.addressV));
  CountChange();
}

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
  currentProgram = program.program;  // the build left it in use
  return &fixedPrograms.emplace(key, program).first->second;
}

void DeviceCore::ApplyFixedTextures(const FixedProgram&) {
  // Pixels still pending are uploaded first (an upload binds its texture to unit 0).
  for (const TexturePtr& texture : state.textures)
    if (texture) texture->FinishPending(true);
  for (uint32_t s = 0; s < kMaxStages; ++s) {
    if (s > 0 && state.stages[s - 1].colorOp == D3DTOP_DISABLE) break;
    if (state.stages[s].colorOp == D3DTOP_DISABLE) break;
    const TexturePtr& texture = state.textures[s];
    BindTexture(s, texture ? texture->glName : whiteTexture);
    UpdateSamplerObject(s);
    BindSampler(s, samplerObjects[s]);
  }
}

void DeviceCore::UploadBuffers() {
  VertexBuffer& vb = *state.stream;
  if (vb.glName == 0) glGenBuffers(1, &vb.glName);
  if (boundArrayBuffer != vb.glName) {
    glBindBuffer(GL_ARRAY_BUFFER, vb.glName);
    boundArrayBuffer = vb.glName;
  }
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

void DeviceCore::BindVertexInput(uint32_t baseVertex) {
  const uint32_t fvf = state.fvf;
  const uint32_t stride = state.streamStride;
  const uint64_t offset = uint64_t(state.streamOffset) + uint64_t(baseVertex) * stride;
  const GLuint buffer = state.stream->glName;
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
  const GLint positionSize = (fvf & D3DFVF_XYZRHW) ? 4 : 3;
  glVertexAttribPointer(kAttribPosition, positionSize, GL_FLOAT, GL_FALSE, GLsizei(stride), pointer(at));
  at += positionSize * 4;
  if (fvf & D3DFVF_NORMAL) {
    glEnableVertexAttribArray(kAttribNormal);
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), pointer(at));
    at += 12;
  } else {
    glDisableVertexAttribArray(kAttribNormal);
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

HResult DeviceCore::Draw(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount, bool indexed,
                         int32_t baseVertex, uint32_t startIndex) {
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP) return D3DERR_INVALIDCALL;
  if (cooperative != Cooperative::Ok) return D3D_OK;  // a lost device swallows drawing, as Direct3D does
  if (!state.stream || state.streamStride == 0 || FvfStride(state.fvf) == 0) return D3DERR_INVALIDCALL;
  if (state.streamStride < FvfStride(state.fvf)) return D3DERR_INVALIDCALL;
  if (state.stream->locked || (indexed && (!state.indices || state.indices->locked)))
    return D3DERR_INVALIDCALL;
  const uint32_t count = VertexCount(type, primitiveCount);
  if (count == 0) return D3D_OK;
  const uint64_t available = state.stream->data.size() > state.streamOffset
                                 ? (state.stream->data.size() - state.streamOffset) / state.streamStride
                                 : 0;
  if (indexed) {
    const uint64_t indexCount = state.indices->data.size() / 2;
    if (uint64_t(startIndex) + count > indexCount || baseVertex < 0) return D3DERR_INVALIDCALL;
    // Indices that point past the vertex data would make GL read outside the buffer.
    const uint16_t* idx = reinterpret_cast<const uint16_t*>(state.indices->data.data()) + startIndex;
    const uint16_t highest = *std::max_element(idx, idx + count);
    if (uint64_t(highest) + uint64_t(baseVertex) >= available) return D3DERR_INVALIDCALL;
  } else if (uint64_t(startVertex) + count > available) {
    return D3DERR_INVALIDCALL;
  }

  MakeCurrent();
  // Once on, the depth buffer stays on until a clear of the colour alone (switching it between draws
  // would cost the rasteriser a flush each time).
  BindTargets(state.zEnable || DepthAttached());
  ApplyRenderStates();
  SendScissor(state.scissorEnable ? &state.scissorRect : nullptr);
  if (activePass) {
    ApplyEffectPass(*this, *activeEffect, *activePass);
  } else {
    const FixedProgram* found = FixedProgramFor();
    if (!found) return E_FAIL;
    auto& program = const_cast<FixedProgram&>(*found);
    UseProgram(program.program);
    ApplyFixedTextures(program);
    if (program.worldViewProj >= 0) {
      const Matrix wvp = state.world * state.view * state.projection;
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
  const GLenum mode = type == D3DPT_TRIANGLELIST ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
  if (indexed) {
    BindVertexInput(0);
    glDrawElementsBaseVertex(mode, GLsizei(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * 2), baseVertex);
  } else {
    BindVertexInput(0);
    glDrawArrays(mode, GLint(startVertex), GLsizei(count));
  }
  return D3D_OK;
}

void DeviceCore::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
  MakeCurrent();
  // With the scissor test on, a clear keeps to the scissor rectangle as a draw does.
  if (state.scissorEnable && (rectCount == 0 || !rects)) {
    rectCount = 1;
    rects = &state.scissorRect;
  }
  const bool depthFlags = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
  // A full clear of the depth buffer is held back until a draw tests depth: frames of flat pictures never
  // attach it (a depth buffer on the framebuffer keeps a software rasteriser off its fast paths, and off the
  // window's own framebuffer).
  const bool wholeDepth =
      (rectCount == 0 || !rects) && TargetWidth() == backWidth && TargetHeight() == backHeight;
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
  BindTargets(depthFlags && !deferDepth);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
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
  if (!mask) return;
  if (rectCount == 0 || !rects) {
    SendScissor(nullptr);
    glClear(mask);
  } else {
    for (uint32_t i = 0; i < rectCount; ++i) {
      Rect r = rects[i];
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

bool DeviceCore::DefaultPoolInUse() {
  std::erase_if(defaultPool, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
  return !defaultPool.empty();
}

void DeviceCore::DeleteTexture(GLuint name) {
  if (!name) return;
  ScopedContext scope(context.get());
  for (auto& bound : boundTextures) {
    if (bound == name) bound = 0xFFFFFFFF;
  }
  if (attachedColor == name) {
    attachedColor = 0xFFFFFFFF;
    targetsDirty = true;
  }
  glDeleteTextures(1, &name);
}

void DeviceCore::DeleteBuffer(GLuint name) {
  if (!name) return;
  ScopedContext scope(context.get());
  if (boundArrayBuffer == name) boundArrayBuffer = 0;
  if (boundElementBuffer == name) boundElementBuffer = 0;
  if (attribBuffer == name) attribBuffer = 0xFFFFFFFF;
  glDeleteBuffers(1, &name);
}

// ---- Device -------------------------------------------------------------------------------------------

Device::Device() = default;
Device::~Device() {
  if (!core) return;
  // The core's bindings hold the device's objects and every object holds the core: let go of the
  // bindings so that the core (and its GL context) goes with the last object still held elsewhere.
  core->state.textures = {};
  core->state.stream.reset();
  core->state.indices.reset();
  core->renderTarget.reset();
  core->depthStencil.reset();
}

std::unique_ptr<Device> Device::FromContext(std::unique_ptr<GlContext> context,
                                            const PresentParameters& params, std::string* error) {
  if (!context) return nullptr;
  std::unique_ptr<Device> device(new Device());
  device->core = std::make_shared<DeviceCore>(std::move(context));
  if (!device->core->InitGl(params, error)) return nullptr;
  return device;
}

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
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("SDL video: ") + SDL_GetError();
    return nullptr;
  }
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
  switch (core->cooperative) {
    case DeviceCore::Cooperative::Ok:
      return D3D_OK;
    case DeviceCore::Cooperative::Lost:
      if (core->lostPollsLeft > 0 && --core->lostPollsLeft == 0)
        core->cooperative = DeviceCore::Cooperative::NotReset;
      return D3DERR_DEVICELOST;
    case DeviceCore::Cooperative::NotReset:
      return D3DERR_DEVICENOTRESET;
  }
  return D3DERR_DEVICELOST;
}

HResult Device::Reset(const PresentParameters& params) {
  if (core->cooperative == DeviceCore::Cooperative::Lost) return D3DERR_DEVICELOST;
  if (core->inScene) return D3DERR_INVALIDCALL;
  // The device's own references (bound textures, buffers, targets) go with its states; after that every
  // default-pool object must be gone, as on Direct3D.
  core->ResetState();
  if (core->DefaultPoolInUse()) return D3DERR_INVALIDCALL;
  core->MakeCurrent();
  const PresentParameters previous = core->params;
  core->params = params;
  std::string error;
  if (!core->AllocateBackBuffer(&error)) {
    core->params = previous;
    core->AllocateBackBuffer(nullptr);
    return D3DERR_INVALIDCALL;
  }
  core->ResetState();
  core->cooperative = DeviceCore::Cooperative::Ok;
  return D3D_OK;
}

HResult Device::BeginScene() {
  if (core->inScene) return D3DERR_INVALIDCALL;
  core->inScene = true;
  return D3D_OK;
}

HResult Device::EndScene() {
  if (!core->inScene) return D3DERR_INVALIDCALL;
  core->inScene = false;
  return D3D_OK;
}

HResult Device::Present() {
  if (core->cooperative != DeviceCore::Cooperative::Ok) return D3DERR_DEVICELOST;
  core->MakeCurrent();
  core->lastFrameNeededTexture =
      core->frameUsedBackDepth && core->backHome != DeviceCore::BackBufferHome::Window;
  core->frameUsedBackDepth = false;
  const bool window = core->context->IsWindow();
  const bool drawnInWindow = window && core->DecideBackBufferHome() == DeviceCore::BackBufferHome::Window;
  core->backHome = DeviceCore::BackBufferHome::Undecided;  // the next frame decides again
  if (drawnInWindow) {
    core->context->SwapBuffers();
  } else if (window) {
    core->boundWindow = false;
    core->SetWindowOrigin(false);
    core->EnsureBackStorage();
    uint32_t w = 0, h = 0;
    core->context->DrawableSize(&w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, core->readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, core->backColor, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Our row 0 is the top; the window's is the bottom.
    // One texel per pixel needs no filtering: the same pixels, sampled once instead of four times.
    const bool sameSize = w == core->backWidth && h == core->backHeight;
    core->SendScissor(nullptr);
    glBlitFramebuffer(0, 0, GLint(core->backWidth), GLint(core->backHeight), 0, GLint(h), GLint(w), 0,
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, core->drawFbo);
    core->context->SwapBuffers();
  } else {
    glFinish();  // a headless frame is complete when Present returns
  }
  core->targetsDirty = true;
  return D3D_OK;
}

HResult Device::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                      uint32_t stencil) {
  if (core->cooperative != DeviceCore::Cooperative::Ok) return D3D_OK;
  core->Clear(rectCount, rects, flags, color, z, stencil);
  return D3D_OK;
}

HResult Device::SetRenderState(RenderStateType type, uint32_t value) {
  return core->SetRenderState(type, value);
}

HResult Device::SetScissorRect(const Rect& rect) {
  core->state.scissorRect = rect;
  return D3D_OK;
}

HResult Device::GetScissorRect(Rect* rect) const {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = core->state.scissorRect;
  return D3D_OK;
}

HResult DeviceCore::SetRenderState(RenderStateType type, uint32_t value) {
  DeviceState& s = state;
  switch (type) {
    case D3DRS_ZENABLE:
      s.zEnable = value != 0;
      return D3D_OK;
    case D3DRS_ZWRITEENABLE:
      s.zWriteEnable = value != 0;
      return D3D_OK;
    case D3DRS_ALPHABLENDENABLE:
      s.alphaBlendEnable = value != 0;
      return D3D_OK;
    case D3DRS_LIGHTING:
      s.lighting = value != 0;
      return D3D_OK;
    case D3DRS_SCISSORTESTENABLE:
      s.scissorEnable = value != 0;
      return D3D_OK;
    case D3DRS_TEXTUREFACTOR:
      s.textureFactor = value;
      return D3D_OK;
    case D3DRS_SRCBLEND:
      if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
      s.srcBlend = value;
      return D3D_OK;
    case D3DRS_DESTBLEND:
      if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
      s.destBlend = value;
      return D3D_OK;
    case D3DRS_CULLMODE:
      if (value < D3DCULL_NONE || value > D3DCULL_CCW) return D3DERR_INVALIDCALL;
      s.cullMode = value;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::GetRenderState(RenderStateType type, uint32_t* value) const {
  return core->GetRenderState(type, value);
}

HResult DeviceCore::GetRenderState(RenderStateType type, uint32_t* value) const {
  const DeviceState& s = state;
  switch (type) {
    case D3DRS_ZENABLE:
      *value = s.zEnable;
      return D3D_OK;
    case D3DRS_ZWRITEENABLE:
      *value = s.zWriteEnable;
      return D3D_OK;
    case D3DRS_ALPHABLENDENABLE:
      *value = s.alphaBlendEnable;
      return D3D_OK;
    case D3DRS_LIGHTING:
      *value = s.lighting;
      return D3D_OK;
    case D3DRS_SCISSORTESTENABLE:
      *value = s.scissorEnable;
      return D3D_OK;
    case D3DRS_TEXTUREFACTOR:
      *value = s.textureFactor;
      return D3D_OK;
    case D3DRS_SRCBLEND:
      *value = s.srcBlend;
      return D3D_OK;
    case D3DRS_DESTBLEND:
      *value = s.destBlend;
      return D3D_OK;
    case D3DRS_CULLMODE:
      *value = s.cullMode;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) {
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  StageState& st = core->state.stages[stage];
  switch (type) {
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
      std::memcpy(&st.bumpEnvMat[type - D3DTSS_BUMPENVMAT00], &value, sizeof(float));
      return D3D_OK;
    case D3DTSS_TEXCOORDINDEX:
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
  const StageState& st = core->state.stages[stage];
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
  SamplerState& s = core->state.samplers[sampler];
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
  if (address ? (value < D3DTADDRESS_WRAP || value > D3DTADDRESS_CLAMP) : value > D3DTEXF_LINEAR) {
    return D3DERR_INVALIDCALL;
  }
  if (*field != value) {
    *field = value;
    core->samplerDirty[sampler] = true;
  }
  return D3D_OK;
}

HResult Device::GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) const {
  if (sampler >= kMaxStages) return D3DERR_INVALIDCALL;
  const SamplerState& s = core->state.samplers[sampler];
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
  DeviceState& s = core->state;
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
      s.textureTransforms[type - D3DTS_TEXTURE0] = matrix;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HResult Device::GetTransform(TransformStateType type, Matrix* matrix) const {
  const DeviceState& s = core->state;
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
  if (texture && texture->core != core) return D3DERR_INVALIDCALL;
  core->state.textures[stage] = texture;
  return D3D_OK;
}

HResult Device::SetFVF(uint32_t fvf) {
  if (FvfStride(fvf) == 0) return D3DERR_INVALIDCALL;
  core->state.fvf = fvf;
  return D3D_OK;
}

HResult Device::SetStreamSource(uint32_t stream, const VertexBufferPtr& buffer, uint32_t offsetBytes,
                                uint32_t stride) {
  if (stream != 0) return D3DERR_INVALIDCALL;
  if (buffer && buffer->core != core) return D3DERR_INVALIDCALL;
  core->state.stream = buffer;
  core->state.streamOffset = offsetBytes;
  core->state.streamStride = stride;
  return D3D_OK;
}

HResult Device::SetIndices(const IndexBufferPtr& buffer) {
  if (buffer && buffer->core != core) return D3DERR_INVALIDCALL;
  core->state.indices = buffer;
  return D3D_OK;
}

HResult Device::SetVertexShader(std::nullptr_t) {
  return D3D_OK;
}

HResult Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  return core->Draw(type, startVertex, primitiveCount, false, 0, 0);
}

HResult Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t, uint32_t,
                                     uint32_t startIndex, uint32_t primitiveCount) {
  return core->Draw(type, 0, primitiveCount, true, baseVertexIndex, startIndex);
}

HResult Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                              Pool pool, TexturePtr* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
  core->MakeCurrent();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > uint32_t(maxSize) || height > uint32_t(maxSize)) return D3DERR_INVALIDCALL;
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (renderTarget && (pool != D3DPOOL_DEFAULT || format != D3DFMT_A8R8G8B8)) return D3DERR_INVALIDCALL;
  if (!renderTarget && pool != D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (!SupportsTextureFormat(format)) return D3DERR_INVALIDCALL;
  uint32_t fullChain = 1;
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
  const uint32_t texelBytes = format == D3DFMT_V8U8 ? 2 : 4;
  if (!renderTarget) result->shadow.assign(size_t(width) * height * texelBytes, 0);

  glGenTextures(1, &result->glName);
  core->BindTexture(0, result->glName);
  if (format == D3DFMT_V8U8) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8_SNORM, GLsizei(width), GLsizei(height), 0, GL_RG, GL_BYTE,
                 result->shadow.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, core->colorInternalFormat, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, renderTarget ? nullptr : result->shadow.data());
    if (format == D3DFMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levelCount - 1));
  if (levelCount > 1) glGenerateMipmap(GL_TEXTURE_2D);
  if (glGetError() == GL_OUT_OF_MEMORY) return D3DERR_OUTOFVIDEOMEMORY;
  // The zeros were only there to give the device defined contents; a lock makes them again.
  result->shadow.clear();
  result->shadow.shrink_to_fit();
  if (renderTarget) core->TrackDefaultPool(result);
  *texture = std::move(result);
  return D3D_OK;
}

HResult Device::CreatePendingTexture(uint32_t width, uint32_t height, std::shared_ptr<PendingTexels> texels,
                                     TexturePtr* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (width == 0 || height == 0 || !texels) return D3DERR_INVALIDCALL;
  core->MakeCurrent();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > uint32_t(maxSize) || height > uint32_t(maxSize)) return D3DERR_INVALIDCALL;
  auto result = std::shared_ptr<Texture>(new Texture());
  result->core = core;
  result->width = width;
  result->height = height;
  result->levelCount = 1;
  result->format = D3DFMT_A8R8G8B8;
  result->pool = D3DPOOL_MANAGED;
  result->contentsZero = false;
  result->pending = std::move(texels);
  // The name only: the storage comes with the texels, before the texture is first used (a driver may
  // clear new storage, which for a large picture costs as much as filling it).
  glGenTextures(1, &result->glName);
  *texture = std::move(result);
  return D3D_OK;
}

HResult Device::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, Pool pool,
                                   VertexBufferPtr* buffer) {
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
  auto result = std::shared_ptr<Surface>(new Surface());
  result->kind = Surface::Kind::BackBuffer;
  result->core = core;
  result->glName = core->backColor;  // a name only: whoever reads the back buffer makes its storage
  *surface = std::move(result);
  return D3D_OK;
}

HResult Device::GetRenderTarget(uint32_t index, SurfacePtr* surface) {
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  if (core->renderTarget) {
    *surface = core->renderTarget;
    return D3D_OK;
  }
  return GetBackBuffer(0, 0, surface);
}

HResult Device::SetRenderTarget(uint32_t index, const SurfacePtr& surface) {
  if (index != 0 || !surface || surface->kind == Surface::Kind::DepthStencil) return D3DERR_INVALIDCALL;
  if (surface->kind == Surface::Kind::BackBuffer) {
    core->renderTarget.reset();
  } else {
    if (!surface->texture || surface->texture->core != core ||
        !(surface->texture->usage & D3DUSAGE_RENDERTARGET)) {
      return D3DERR_INVALIDCALL;
    }
    core->renderTarget = surface;
  }
  core->targetsDirty = true;
  return D3D_OK;
}

HResult Device::GetDepthStencilSurface(SurfacePtr* surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = core->depthStencil;
  if (!*surface) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HResult Device::SetDepthStencilSurface(const SurfacePtr& surface) {
  if (surface && surface->kind != Surface::Kind::DepthStencil) return D3DERR_INVALIDCALL;
  core->depthStencil = surface;
  core->targetsDirty = true;
  return D3D_OK;
}

HResult Device::GetDeviceCaps(Caps* caps) const {
  core->MakeCurrent();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  caps->textureOpCaps = D3DTEXOPCAPS_BUMPENVMAP;  // emulated by the fixed-function programs
  caps->maxTextureWidth = caps->maxTextureHeight = uint32_t(maxSize);
  caps->maxTextureBlendStages = kMaxStages;
  caps->maxSimultaneousTextures = kMaxStages;
  return D3D_OK;
}

bool Device::SupportsTextureFormat(Format format) const {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_V8U8;
}

const PresentParameters& Device::GetPresentParameters() const {
  return core->params;
}

Pixels Device::ReadPixels(const SurfacePtr& surface) {
  Pixels pixels;
  if (!surface || surface->kind == Surface::Kind::DepthStencil) return pixels;
  GLuint name = 0;
  if (surface->kind == Surface::Kind::BackBuffer) {
    core->MakeCurrent();
    if (core->DecideBackBufferHome() == DeviceCore::BackBufferHome::Window) {
      // Drawn straight into the window: its framebuffer, bottom row first.
      pixels.width = core->backWidth;
      pixels.height = core->backHeight;
      const size_t row = size_t(pixels.width) * 4;
      std::vector<uint8_t> upsideDown(row * pixels.height);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glReadPixels(0, 0, GLsizei(pixels.width), GLsizei(pixels.height), GL_RGBA, GL_UNSIGNED_BYTE,
                   upsideDown.data());
      pixels.rgba.resize(upsideDown.size());
      for (uint32_t y = 0; y < pixels.height; ++y) {
        std::memcpy(&pixels.rgba[y * row], &upsideDown[(pixels.height - 1 - y) * row], row);
      }
      glBindFramebuffer(GL_READ_FRAMEBUFFER, core->boundWindow ? 0 : core->drawFbo);
      return pixels;
    }
    core->EnsureBackStorage();
    name = core->backColor;
    pixels.width = core->backWidth;
    pixels.height = core->backHeight;
  } else {
    if (!surface->texture || surface->texture->format == D3DFMT_V8U8) return pixels;
    surface->texture->FinishPending(true);
    name = surface->texture->glName;
    pixels.width = surface->texture->width;
    pixels.height = surface->texture->height;
  }
  core->MakeCurrent();
  pixels.rgba.resize(size_t(pixels.width) * pixels.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, core->readFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  glReadPixels(0, 0, GLsizei(pixels.width), GLsizei(pixels.height), GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.rgba.data());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, core->boundWindow ? 0 : core->drawFbo);
  return pixels;
}

Pixels Device::ReadBackBuffer() {
  SurfacePtr back;
  GetBackBuffer(0, 0, &back);
  return ReadPixels(back);
}

void Device::SimulateDeviceLoss(uint32_t lostPolls) {
  core->cooperative = DeviceCore::Cooperative::Lost;
  core->lostPollsLeft = std::max<uint32_t>(lostPolls, 1);
}

uint64_t Device::GlStateChangeCount() const {
  return core->glStateChanges;
}

std::string Device::RendererName() const {
  core->MakeCurrent();
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer ? renderer : "";
}

}  // namespace gk::gfx
