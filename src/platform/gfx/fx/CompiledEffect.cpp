/*
 * Turns a loaded effect binary into GL programs and device state for each technique pass. Make
 * instantiates the effect, evaluates every pass and builds its program, or checks that a pass
 * without shaders suits the fixed-function emulation, failing on the first problem. At draw time
 * BeginPass picks the pass and Setup evaluates it lazily. Apply then binds the program, uploads
 * only the uniforms that changed and rebuilds the list of texture and sampler bindings, while
 * ApplyFixed and RestoreFixed write a shaderless pass into the device's fixed-function state and
 * put the saved copy back. Translations are cached for the whole run, programs by shader-object
 * pair and samplers by their state values.
 */
#include "platform/gfx/fx/CompiledEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gfx/gl/DeviceCore.h"
#include "platform/gfx/gl/FixedFunction.h"
#include "platform/gfx/gl/ShaderStage.h"
#include "platform/gfx/shader/ShaderTranslator.h"

namespace gk::gfx::fx {
namespace {

// The vertex stage of a pass that has a pixel shader only: the device's position transformed as the
// fixed-function pipeline does it, its colour and texture coordinates passed on by semantic.
const char* kFixedVertexShader = R"glsl(#version 330 core
in vec4 gk_in_POSITION0;
in vec4 gk_in_COLOR0;
in vec2 gk_in_TEXCOORD0;
in vec2 gk_in_TEXCOORD1;
in vec2 gk_in_TEXCOORD2;
in vec2 gk_in_TEXCOORD3;
uniform mat4 gk_worldViewProj;
uniform vec4 gk_posFixup;
out vec4 gk_v_COLOR0, gk_v_COLOR1, gk_v_FOG0;
out vec4 gk_v_TEXCOORD0, gk_v_TEXCOORD1, gk_v_TEXCOORD2, gk_v_TEXCOORD3, gk_v_TEXCOORD4;
out vec4 gk_v_TEXCOORD5, gk_v_TEXCOORD6, gk_v_TEXCOORD7, gk_v_TEXCOORD8, gk_v_TEXCOORD9;
void main() {
  vec4 p = vec4(gk_in_POSITION0.xyz, 1.0) * gk_worldViewProj;
  gl_Position = vec4(p.x + gk_posFixup.x * p.w, p.y * gk_posFixup.y + gk_posFixup.z * p.w, 2.0 * p.z - p.w, p.w);
  gk_v_COLOR0 = gk_in_COLOR0;
  gk_v_COLOR1 = vec4(0.0);
  gk_v_FOG0 = vec4(0.0);
  gk_v_TEXCOORD0 = vec4(gk_in_TEXCOORD0, 0.0, 1.0);
  gk_v_TEXCOORD1 = vec4(gk_in_TEXCOORD1, 0.0, 1.0);
  gk_v_TEXCOORD2 = vec4(gk_in_TEXCOORD2, 0.0, 1.0);
  gk_v_TEXCOORD3 = vec4(gk_in_TEXCOORD3, 0.0, 1.0);
  gk_v_TEXCOORD4 = gk_v_TEXCOORD5 = gk_v_TEXCOORD6 = gk_v_TEXCOORD7 = gk_v_TEXCOORD8 = gk_v_TEXCOORD9 = vec4(0.0, 0.0, 0.0, 1.0);
}
)glsl";

// One cached translation: shader is set on success; otherwise error holds the translator's
// message. Failures are cached too, so a bytecode that failed once is not translated again.
struct Translation {
  std::optional<shader::TranslatedShader> shader;
  std::string error;
};

// Translations by bytecode, shared by every effect of the run.
const Translation& Translate(std::span<const uint32_t> bytecode) {
  // Entries are never erased and std::map never moves its nodes, so the references handed out stay
  // valid for the run.
  static std::map<std::vector<uint32_t>, Translation> cache;
  // The map needs an owned key, so the tokens are copied before the lookup.
  std::vector<uint32_t> tokens(bytecode.begin(), bytecode.end());
  if (auto it = cache.find(tokens); it != cache.end()) {
    ++Counters().cacheHits;
    return it->second;
  }
  ++Counters().translated;
  auto result = shader::Translate(tokens);
  return cache[std::move(tokens)] = Translation{std::move(result.shader), std::move(result.error)};
}

// Sends the registers that differ from what the program's uniforms hold. Float and int arrays go whole up
// to the highest register used (GL promises consecutive locations only within one upload).
void Send(GLint at, GLint iAt, GLint bAt, const Registers& r, bool pixel, Registers& sent, bool& valid) {
  // Registers are four floats each, capped at 224 for the pixel stage and 256 for the vertex
  // stage; 10 floats give 2 registers, and the 2 left over are not sent.
  const size_t floats = std::min<size_t>(r.floats.size() / 4, pixel ? 224 : 256);
  // Uploads when nothing was sent yet, when the register count changed, or when any byte differs
  // from the last upload.
  if (at >= 0 && floats &&
      (!valid || sent.floats.size() != floats * 4 ||
       std::memcmp(sent.floats.data(), r.floats.data(), floats * 16) != 0)) {
    glUniform4fv(at, GLsizei(floats), r.floats.data());
    // sent mirrors exactly what GL now holds, so the next call compares against the program's real
    // uniform values.
    sent.floats.assign(r.floats.begin(), r.floats.begin() + ptrdiff_t(floats * 4));
  }
  const size_t ints = std::min<size_t>(r.ints.size() / 4, 16);
  if (iAt >= 0 && ints &&
      (!valid || sent.ints.size() != ints * 4 ||
       std::memcmp(sent.ints.data(), r.ints.data(), ints * 16) != 0)) {
    glUniform4iv(iAt, GLsizei(ints), r.ints.data());
    sent.ints.assign(r.ints.begin(), r.ints.begin() + ptrdiff_t(ints * 4));
  }
  const size_t bools = std::min<size_t>(r.bools.size(), 16);
  if (bAt >= 0 && bools &&
      (!valid || sent.bools.size() != bools || std::memcmp(sent.bools.data(), r.bools.data(), bools) != 0)) {
    // glUniform1iv takes GLint, so the bools are widened into a local array; the cap of 16 keeps
    // it within that array.
    GLint values[16];
    for (size_t i = 0; i < bools; ++i) values[i] = r.bools[i];
    glUniform1iv(bAt, GLsizei(bools), values);
    sent.bools.assign(r.bools.begin(), r.bools.begin() + ptrdiff_t(bools));
  }
  // Set even when every location is -1, so later calls compare before sending.
  valid = true;
}

// Sends a float uniform when its values changed since the last time.
template <typename Upload>
void SendIfChanged(std::vector<float>& sent, std::span<const float> values, Upload upload) {
  // A first call has an empty sent vector, so any non-empty values are uploaded.
  if (sent.size() == values.size() && std::equal(values.begin(), values.end(), sent.begin())) return;
  upload(values.data());
  sent.assign(values.begin(), values.end());
}

// Returns 0 on failure and writes an error naming the stage; on success error is left untouched.
GLuint CompileStage(GLenum type, const std::string& source, std::string* error) {
  std::string log;
  const GLuint stage = CompileShaderStage(type, source, &log);
  if (!stage)
    *error = std::string(type == GL_VERTEX_SHADER ? "the vertex shader" : "the pixel shader") +
             " does not compile: " + log;
  return stage;
}

// Maps a declaration's usage and index to the attribute slot the device feeds. Usage 5 with index
// 2 gives kAttribTexCoord0 + 2; index 4, or any usage not listed, gives GLuint(-1), which callers
// skip.
GLuint AttributeFor(uint32_t usage, uint32_t index) {
  switch (usage) {
    case 0:
      return index == 0 ? kAttribPosition : GLuint(-1);
    case 3:
      return index == 0 ? kAttribNormal : GLuint(-1);
    case 10:
      return index == 0 ? kAttribColor : GLuint(-1);
    case 5:
      return index < 4 ? kAttribTexCoord0 + index : GLuint(-1);
    default:
      return GLuint(-1);
  }
}

// Stage and sampler states carry floats as raw 32-bit patterns; this reads the pattern back as a
// float.
float Bits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

bool FixedOp(uint32_t v) {
  return v == D3DTOP_DISABLE || v == D3DTOP_SELECTARG1 || v == D3DTOP_SELECTARG2 || v == D3DTOP_MODULATE ||
         v == D3DTOP_BUMPENVMAP;
}
// Accepts only the select bits plus the complement and alpha-replicate modifiers, with a selector
// of at most D3DTA_TFACTOR: 0x12 (texture, complemented) passes, 0x04 or 0x40 fails.
bool FixedArg(uint32_t v) {
  return (v & ~uint32_t(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
         (v & D3DTA_SELECTMASK) <= D3DTA_TFACTOR;
}

// Why the fixed-function emulation cannot draw a pass without shaders; empty when it can.
std::string FixedFunctionProblem(const PassSetup& setup) {
  // Types 1 and 4 are colour and alpha operations, 2, 3, 5 and 6 their arguments; the first
  // unsupported value is reported.
  for (const auto& [stage, type, value] : setup.stageStates) {
    if (stage >= kMaxStages)
      return "the pass sets texture stage " + std::to_string(stage) + ", beyond the stages drawn";
    if ((type == 1 || type == 4) && !FixedOp(value))
      return "texture stage operation " + std::to_string(value) +
             " is not drawn by the fixed-function emulation";
    if (((type >= 2 && type <= 3) || (type >= 5 && type <= 6)) && !FixedArg(value))
      return "texture stage argument " + std::to_string(value) +
             " is not drawn by the fixed-function emulation";
  }
  return {};
}

}  // namespace

TranslationCounters& Counters() {
  static TranslationCounters counters;
  return counters;
}

// Every failure path writes *error, so callers must pass a real string. Nothing is drawn here; the
// loop only proves that each pass can be evaluated and built, and leaves the built programs in the
// cache for Apply.
std::unique_ptr<CompiledEffect> CompiledEffect::Make(const std::shared_ptr<DeviceCore>& core,
                                                     std::span<const uint8_t> bytes, std::string* error) {
  auto loaded = LoadEffect(bytes);
  if (!loaded.effect) {
    *error = loaded.error;
    return nullptr;
  }
  auto instance = EffectInstance::Make(std::move(*loaded.effect), error);
  if (!instance) return nullptr;
  if (instance->Binary().techniques.empty()) {
    *error = "the effect has no technique";
    return nullptr;
  }
  std::unique_ptr<CompiledEffect> fx(new CompiledEffect(std::move(*instance)));
  fx->core_ = core;
  // GL objects are created and queried here, so the device's context is made current for the loop.
  ScopedContext scope(core->Context());
  const auto& techniques = fx->instance_.Binary().techniques;
  for (uint32_t t = 0; t < techniques.size(); ++t) {
    for (uint32_t p = 0; p < techniques[t].passes.size(); ++p) {
      const std::string where = "technique " + techniques[t].name + " pass " + std::to_string(p) + ": ";
      std::string why;
      auto setup = fx->instance_.Evaluate(techniques[t], p, &why);
      if (!setup) {
        *error = where + why;
        return nullptr;
      }
      // A pass without shaders needs no program; it only has to use operations the fixed-function
      // emulation draws.
      if (!setup->vertexShader && !setup->pixelShader) {
        if (std::string why = FixedFunctionProblem(*setup); !why.empty()) {
          *error = where + why;
          return nullptr;
        }
        continue;
      }
      // ProgramFor records failures in the cache entry, with program 0 and an error message.
      Program* program = fx->ProgramFor(*setup);
      if (!program->program) {
        *error = where + program->error;
        return nullptr;
      }
    }
  }
  return fx;
}

// Returns early when no core is attached; otherwise each name is handed to the core's Forget call
// before GL deletes it.
CompiledEffect::~CompiledEffect() {
  if (!core_) return;
  ScopedContext scope(core_->Context());
  for (auto& [key, p] : programs_) {
    if (!p.program) continue;
    core_->ForgetProgram(p.program);
    glDeleteProgram(p.program);
  }
  for (auto& [key, s] : samplers_) {
    core_->ForgetSampler(s);
    glDeleteSamplers(1, &s);
  }
}

bool CompiledEffect::HasTexture(std::string_view name) const {
  const Value* p = instance_.Parameter(name);
  return p && IsTexture(p->type);
}

// Only textures in D3DPOOL_DEFAULT are released; others stay stored by name. The bindings are
// cleared so that the next Apply rebuilds them from textures_.
void CompiledEffect::DropDefaultPoolTextures() {
  for (auto& [name, texture] : textures_)
    if (texture && texture->GetPool() == D3DPOOL_DEFAULT) texture.reset();
  bindings_.clear();
  bindingsDirty_ = true;
}

// Returns false for a name that is unknown or not a texture parameter. The texture is stored as
// given, null included, and reaches the bindings on the next Apply.
bool CompiledEffect::SetTexture(std::string_view name, const TexturePtr& texture) {
  const Value* p = instance_.Parameter(name);
  if (!p || !IsTexture(p->type)) return false;
  textures_[std::string(name)] = texture;
  bindingsDirty_ = true;
  return true;
}

// Choosing the same technique and pass again keeps the cached evaluation; only a change marks it
// dirty. Returns whether the pass evaluates.
bool CompiledEffect::BeginPass(uint32_t technique, uint32_t pass) {
  if (technique != technique_ || pass != pass_) dirty_ = true;
  technique_ = technique;
  pass_ = pass;
  return Setup() != nullptr;
}

// Re-evaluates only when dirty, reusing setup_'s storage. A technique index out of range makes the
// pass invalid. reported_, shared with Apply, holds the last message printed, so a reason repeated
// on every frame is printed once.
const PassSetup* CompiledEffect::Setup() {
  if (dirty_) {
    dirty_ = false;
    std::string why;
    const auto& techniques = instance_.Binary().techniques;
    if (!setup_) setup_.emplace();
    setupValid_ =
        technique_ < techniques.size() && instance_.Evaluate(techniques[technique_], pass_, *setup_, &why);
    if (!setupValid_ && why != reported_) {
      std::fprintf(stderr, "glimmerkit: effect pass not drawn: %s\n", why.c_str());
      reported_ = why;
    }
  }
  return setupValid_ ? &*setup_ : nullptr;
}

// The state is saved on the first call only; later calls before RestoreFixed keep that first copy.
// Operations and arguments the emulation does not draw are skipped, leaving the stage's previous
// value.
void CompiledEffect::ApplyFixed(DeviceCore& core) {
  const PassSetup* setup = Setup();
  if (!setup) return;
  DeviceState& state = core.State();
  if (!fixedSaved_)
    fixedSaved_ = FixedSaved{state.stages, state.samplers,   state.textures,         state.world,
                             state.view,   state.projection, state.textureTransforms};
  for (const auto& [stage, type, value] : setup->stageStates) {
    if (stage >= kMaxStages) continue;
    StageState& st = state.stages[stage];
    switch (type) {
      case 1:
      case 4:
        if (FixedOp(value)) (type == 1 ? st.colorOp : st.alphaOp) = value;
        break;
      case 2:
      case 3:
      case 5:
      case 6:
        if (FixedArg(value))
          (type == 2   ? st.colorArg1
           : type == 3 ? st.colorArg2
           : type == 5 ? st.alphaArg1
                       : st.alphaArg2) = value;
        break;
      case 7:
      case 8:
      case 9:
      case 10:
        st.bumpEnvMat[type - 7] = Bits(value);
        break;
      case 11:
        st.texCoordIndex = value;
        break;
      case 24:
        st.textureTransformFlags = value;
        break;
      default:
        break;
    }
  }
  for (const auto& sampler : setup->samplers) {
    if (sampler.unit >= kMaxStages) continue;
    SamplerState& s = state.samplers[sampler.unit];
    for (const auto& [type, value] : sampler.states) {
      // Types 1 and 2 are the U and V addressing, 5 to 7 the magnification, minification and mip
      // filters; addressing values outside wrap to clamp are ignored, and a filter value of 3
      // becomes 2.
      const bool address = type == 1 || type == 2, filter = type >= 5 && type <= 7;
      if (address && value >= D3DTADDRESS_WRAP && value <= D3DTADDRESS_CLAMP)
        (type == 1 ? s.addressU : s.addressV) = value;
      // Filters above linear (anisotropic and the rest) filter linearly.
      if (filter)
        (type == 5 ? s.magFilter : type == 6 ? s.minFilter : s.mipFilter) = std::min<uint32_t>(value, 2);
    }
    // Each sampler the pass lists is marked, whether or not a value changed.
    core.MarkSamplerDirty(sampler.unit);
    // Without a texture name the unit keeps its current texture; a name with nothing set clears
    // the unit to null.
    if (sampler.texture.empty()) continue;
    auto it = textures_.find(sampler.texture);
    state.textures[sampler.unit] = it == textures_.end() ? nullptr : it->second;
  }
  // Type codes follow TransformStateType: 2 view, 3 projection, 256 world, 16 plus n the texture
  // transform of stage n.
  for (const auto& [type, values] : setup->transforms) {
    Matrix m;
    // Copies a whole matrix, so each transform's values must hold at least sizeof m.m bytes.
    std::memcpy(m.m, values.data(), sizeof m.m);
    if (type == 2) state.view = m;
    if (type == 3) state.projection = m;
    if (type == 256) state.world = m;
    if (type >= 16 && type < 16 + kMaxStages) state.textureTransforms[type - 16] = m;
  }
}

// Does nothing without a saved copy. All samplers are marked dirty because the sampler states are
// replaced wholesale, and the copy is dropped so the next ApplyFixed saves afresh.
void CompiledEffect::RestoreFixed(DeviceCore& core) {
  if (!fixedSaved_) return;
  DeviceState& state = core.State();
  state.stages = fixedSaved_->stages;
  state.samplers = fixedSaved_->samplers;
  state.textures = fixedSaved_->textures;
  state.world = fixedSaved_->world;
  state.view = fixedSaved_->view;
  state.projection = fixedSaved_->projection;
  state.textureTransforms = fixedSaved_->textureTransforms;
  core.MarkAllSamplersDirty();
  fixedSaved_.reset();
}

// Keyed by the two shader objects, -1 for a missing one: a pass with only pixel shader object 7
// keys to (-1, 7). A failed entry is returned as is on later calls, so a failure is never retried
// and Apply reports its error.
CompiledEffect::Program* CompiledEffect::ProgramFor(const PassSetup& setup) {
  const int64_t vs = setup.vertexShader ? int64_t(setup.vertexShader->object) : -1;
  const int64_t ps = setup.pixelShader ? int64_t(setup.pixelShader->object) : -1;
  auto [it, added] = programs_.try_emplace({vs, ps});
  Program& program = it->second;
  if (!added) return &program;
  if (!setup.pixelShader) {
    program.error = setup.vertexShader
                        ? "a vertex shader without a pixel shader (fixed-function pixels) is not supported"
                        : "the pass has no shaders";
    return &program;
  }
  const Translation& pixel = Translate(setup.pixelShader->tokens);
  if (!pixel.shader) {
    program.error = "the pixel shader does not translate: " + pixel.error;
    return &program;
  }
  const Translation* vertex = nullptr;
  if (setup.vertexShader) {
    vertex = &Translate(setup.vertexShader->tokens);
    if (!vertex->shader) {
      program.error = "the vertex shader does not translate: " + vertex->error;
      return &program;
    }
  }
  // Without a vertex shader the pass gets kFixedVertexShader, which reads the device's inputs by
  // their gk_in names.
  GLuint vsObject =
      CompileStage(GL_VERTEX_SHADER, vertex ? vertex->shader->glsl : kFixedVertexShader, &program.error);
  if (!vsObject) return &program;
  GLuint psObject = CompileStage(GL_FRAGMENT_SHADER, pixel.shader->glsl, &program.error);
  if (!psObject) {
    glDeleteShader(vsObject);
    return &program;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vsObject);
  glAttachShader(p, psObject);
  // Attribute locations take effect only at link time, so they are bound before glLinkProgram.
  if (vertex) {
    for (const auto& in : vertex->shader->inputs)
      if (GLuint at = AttributeFor(in.usage, in.usageIndex); at != GLuint(-1))
        glBindAttribLocation(p, at, in.glslName.c_str());
  } else {
    glBindAttribLocation(p, kAttribPosition, "gk_in_POSITION0");
    glBindAttribLocation(p, kAttribColor, "gk_in_COLOR0");
    for (GLuint i = 0; i < 4; ++i)
      glBindAttribLocation(p, kAttribTexCoord0 + i, ("gk_in_TEXCOORD" + std::to_string(i)).c_str());
  }
  glLinkProgram(p);
  // The program keeps the linked code, so the shader objects can be deleted once it is linked.
  glDeleteShader(vsObject);
  glDeleteShader(psObject);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    program.error = std::string("the shaders do not link: ") + log;
    glDeleteProgram(p);
    return &program;
  }
  program.program = p;
  // glUniform1i sets uniforms of the current program, so the new program is made current before
  // the sampler units are assigned.
  core_->UseProgram(p);
  program.vc = glGetUniformLocation(p, "gk_vc");
  program.pc = glGetUniformLocation(p, "gk_pc");
  program.vi = glGetUniformLocation(p, "gk_vi");
  program.pi = glGetUniformLocation(p, "gk_pi");
  program.vb = glGetUniformLocation(p, "gk_vb");
  program.pb = glGetUniformLocation(p, "gk_pb");
  program.posFixup = glGetUniformLocation(p, "gk_posFixup");
  program.bumpEnv = glGetUniformLocation(p, "gk_bumpEnv");
  program.bumpLum = glGetUniformLocation(p, "gk_bumpLum");
  program.projected = glGetUniformLocation(p, "gk_texProjected");
  // Pixel sampler N reads texture unit N; each entry pairs the shader's sampler unit with its GL
  // unit.
  for (const auto& s : pixel.shader->samplers) {
    if (s.vertex || s.unit >= kMaxTexUnits) continue;
    const GLint at = glGetUniformLocation(p, ("gk_s" + std::to_string(s.unit)).c_str());
    if (at < 0) continue;
    glUniform1i(at, GLint(s.unit));
    program.units.emplace_back(s.unit, s.unit);
  }
  // Vertex texture samplers take the last four units, when the pixel shader leaves them free.
  if (vertex) {
    for (const auto& s : vertex->shader->samplers) {
      if (!s.vertex || s.unit >= 4) continue;
      // Vertex sampler s takes unit kMaxTexUnits - 4 + s; with 16 units, vertex sampler 1 takes
      // unit 13.
      const uint32_t glUnit = kMaxTexUnits - 4 + s.unit;
      const bool taken = std::any_of(program.units.begin(), program.units.end(),
                                     [&](const auto& u) { return u.second == glUnit; });
      // A clash fails the whole program: it is deleted and the entry keeps program 0 and this
      // message.
      if (taken) {
        program.error = "vertex texture sampler " + std::to_string(s.unit) + " needs texture unit " +
                        std::to_string(glUnit) + ", which the pixel shader samples";
        core_->UseProgram(0);
        glDeleteProgram(p);
        program.program = 0;
        return &program;
      }
      const GLint at = glGetUniformLocation(p, ("gk_vs" + std::to_string(s.unit)).c_str());
      if (at < 0) continue;
      glUniform1i(at, GLint(glUnit));
      // Offsetting by kVertexSamplerBase keeps vertex samplers apart from pixel samplers with the
      // same number when Apply matches them against the pass's samplers.
      program.units.emplace_back(kVertexSamplerBase + s.unit, glUnit);
    }
  }
  // With the fixed vertex stage, vc holds the world-view-projection location, which Apply fills
  // from the device's matrices.
  if (!vertex) program.vc = glGetUniformLocation(p, "gk_worldViewProj");
  return &program;
}

// State codes 1 to 3 address U, V and W, 4 border colour, 5 to 7 filters, 8 bias and 9 the largest
// level. The key lists all nine values after defaults, so a pass that names no states and one that
// names only point magnification share one object.
GLuint CompiledEffect::SamplerObject(const SamplerSetup& sampler) {
  // Direct3D's defaults: wrap, point sampling, no mipmaps, no bias, the largest level first.
  uint32_t address[3] = {1, 1, 1}, mag = 1, min = 1, mip = 0, border = 0, bias = 0, maxLevel = 0;
  for (const auto& [state, value] : sampler.states) {
    if (state >= 1 && state <= 3) address[state - 1] = value;
    if (state == 4) border = value;
    if (state == 5) mag = value;
    if (state == 6) min = value;
    if (state == 7) mip = value;
    if (state == 8) bias = value;
    if (state == 9) maxLevel = value;
  }
  std::vector<std::pair<uint32_t, uint32_t>> key{{1, address[0]}, {2, address[1]}, {3, address[2]},
                                                 {4, border},     {5, mag},        {6, min},
                                                 {7, mip},        {8, bias},       {9, maxLevel}};
  if (auto it = samplers_.find(key); it != samplers_.end()) return it->second;
  GLuint s = 0;
  glGenSamplers(1, &s);
  // Address mode 4 clamps to the border colour; the others go through GlTextureAddress.
  auto wrap = [](uint32_t a) { return a == 4 ? GLint(GL_CLAMP_TO_BORDER) : GlTextureAddress(a); };
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(address[0]));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(address[1]));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap(address[2]));
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag >= 2 ? GL_LINEAR : GL_NEAREST);
  // Anisotropic and the other filters above linear sample linearly. A mip filter reads the texture's
  // levels (a texture of one level, as pictures are, has only its first, so it draws as without one).
  const bool linear = min >= 2;
  GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
  if (mip == 1) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (mip >= 2) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
  float lodBias = Bits(bias);
  // A bias whose bits are not a finite float becomes 0, and any bias is clamped to the range -16
  // to 16.
  if (!std::isfinite(lodBias)) lodBias = 0.0f;
  glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, std::clamp(lodBias, -16.0f, 16.0f));
  // The largest level sets the minimum level of detail, capped at 16.
  glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(std::min<uint32_t>(maxLevel, 16)));
  // Unpacks A8R8G8B8: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.502.
  const float color[4] = {float((border >> 16) & 255) / 255.0f, float((border >> 8) & 255) / 255.0f,
                          float(border & 255) / 255.0f, float(border >> 24) / 255.0f};
  glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, color);
  samplers_[key] = s;
  return s;
}

// When the pass has no usable program, program 0 is bound and an empty binding list is returned,
// each distinct error printed once. Otherwise the returned list names, for each GL unit the
// program samples, the texture and sampler object to bind.
const std::vector<CompiledEffect::Binding>& CompiledEffect::Apply(DeviceCore& core) {
  const PassSetup* setup = Setup();
  Program* program = setup ? ProgramFor(*setup) : nullptr;
  if (!program || !program->program) {
    if (program && program->error != reported_) {
      std::fprintf(stderr, "glimmerkit: effect pass not drawn: %s\n", program->error.c_str());
      reported_ = program->error;
    }
    core.UseProgram(0);
    bindings_.clear();
    bindingsDirty_ = true;
    return bindings_;
  }
  core.UseProgram(program->program);
  if (setup->vertexShader) {
    Send(program->vc, program->vi, program->vb, setup->vertexShader->registers, false,
         program->vertex.registers, program->vertex.valid);
  } else if (program->vc >= 0) {
    // Uploaded with transpose set, so that the shader's row-vector multiply, position times
    // matrix, applies world, then view, then projection.
    const Matrix wvp = core.State().world * core.State().view * core.State().projection;
    SendIfChanged(program->matrix, std::span<const float>(wvp.Data(), 16),
                  [&](const float* v) { glUniformMatrix4fv(program->vc, 1, GL_TRUE, v); });
  }
  Send(program->pc, program->pi, program->pb, setup->pixelShader->registers, true, program->pixel.registers,
       program->pixel.valid);
  if (program->posFixup >= 0) {
    const float w = float(std::max<uint32_t>(core.TargetWidth(), 1)),
                h = float(std::max<uint32_t>(core.TargetHeight(), 1));
    // A target size of 0 counts as 1, so the divisions stay finite; an 800 by 600 target gives
    // {0.00125, -1, 0.001667, 0}.
    const float fixup[4] = {1.0f / w, -1.0f, 1.0f / h, 0.0f};
    SendIfChanged(program->fixup, fixup, [&](const float* v) { glUniform4fv(program->posFixup, 1, v); });
  }
  if (program->bumpEnv >= 0 || program->bumpLum >= 0) {
    float values[64] = {};  // the bump matrices of eight stages, then their luminance scales and offsets
    for (const auto& [stage, type, value] : setup->stageStates) {
      if (stage >= 8) continue;
      // Stage 2's type 9 goes to index 10; types 22 and 23 go to 32 + stage * 4 and the slot after
      // it.
      if (type >= 7 && type <= 10) values[stage * 4 + (type - 7)] = Bits(value);
      if (type == 22 || type == 23) values[32 + stage * 4 + (type - 22)] = Bits(value);
    }
    SendIfChanged(program->bump, values, [&](const float* v) {
      if (program->bumpEnv >= 0) glUniform4fv(program->bumpEnv, 8, v);
      if (program->bumpLum >= 0) glUniform4fv(program->bumpLum, 8, v + 32);
    });
  }
  if (program->projected >= 0) {
    float flags[8] = {};  // as floats, to go through the same comparison as the others
    for (const auto& [stage, type, value] : setup->stageStates)
      if (stage < 8 && type == 24) flags[stage] = (value & 256) ? 1.0f : 0.0f;
    SendIfChanged(program->projectedSent, flags, [&](const float* v) {
      GLint on[8];
      for (int i = 0; i < 8; ++i) on[i] = v[i] != 0.0f;
      glUniform1iv(program->projected, 8, on);
    });
  }
  // The list is rebuilt only when a texture changed, the program changed or the pass's samplers
  // differ from the last build; otherwise the cached list is returned.
  if (bindingsDirty_ || boundProgram_ != program || boundSamplers_ != setup->samplers) {
    bindingsDirty_ = false;
    boundProgram_ = program;
    boundSamplers_ = setup->samplers;
    bindings_.clear();
    for (const auto& [unit, glUnit] : program->units) {
      Binding b;
      b.unit = glUnit;
      // A unit the pass lists no sampler for gets the default SamplerSetup, and so the default
      // sampler object.
      static const SamplerSetup none;
      const SamplerSetup* sampler = &none;
      for (const auto& s : setup->samplers)
        if (s.unit == unit) sampler = &s;
      if (auto it = textures_.find(sampler->texture); it != textures_.end()) b.texture = it->second;
      b.sampler = SamplerObject(*sampler);
      bindings_.push_back(std::move(b));
    }
  }
  return bindings_;
}

}  // namespace gk::gfx::fx
