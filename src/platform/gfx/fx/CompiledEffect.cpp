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

struct Translation {
  std::optional<shader::TranslatedShader> shader;
  std::string error;
};

// Translations by bytecode, shared by every effect of the run.
const Translation& Translate(const std::vector<uint32_t>& tokens) {
  static std::map<std::vector<uint32_t>, Translation> cache;
  if (auto it = cache.find(tokens); it != cache.end()) {
    ++Counters().cacheHits;
    return it->second;
  }
  ++Counters().translated;
  auto result = shader::Translate(tokens);
  return cache[tokens] = Translation{std::move(result.shader), std::move(result.error)};
}

GLuint CompileStage(GLenum type, const std::string& source, std::string* error) {
  std::string log;
  const GLuint stage = CompileShaderStage(type, source, &log);
  if (!stage)
    *error = std::string(type == GL_VERTEX_SHADER ? "the vertex shader" : "the pixel shader") +
             " does not compile: " + log;
  return stage;
}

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

float Bits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

}  // namespace

TranslationCounters& Counters() {
  static TranslationCounters counters;
  return counters;
}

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
      Program* program = fx->ProgramFor(*setup);
      if (!program->program) {
        *error = where + program->error;
        return nullptr;
      }
    }
  }
  return fx;
}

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

bool CompiledEffect::SetTexture(std::string_view name, const TexturePtr& texture) {
  const Value* p = instance_.Parameter(name);
  if (!p || !IsTexture(p->type)) return false;
  textures_[std::string(name)] = texture;
  return true;
}

bool CompiledEffect::HasTexture(std::string_view name) const {
  const Value* p = instance_.Parameter(name);
  return p && IsTexture(p->type);
}

void CompiledEffect::DropDefaultPoolTextures() {
  for (auto& [name, texture] : textures_)
    if (texture && texture->GetPool() == D3DPOOL_DEFAULT) texture.reset();
}

bool CompiledEffect::BeginPass(uint32_t technique, uint32_t pass) {
  technique_ = technique;
  pass_ = pass;
  dirty_ = true;
  return Setup() != nullptr;
}

const PassSetup* CompiledEffect::Setup() {
  if (dirty_ || !setup_) {
    dirty_ = false;
    std::string why;
    const auto& techniques = instance_.Binary().techniques;
    setup_ = technique_ < techniques.size() ? instance_.Evaluate(techniques[technique_], pass_, &why)
                                            : std::nullopt;
    if (!setup_ && why != reported_) {
      std::fprintf(stderr, "glimmerkit: effect pass not drawn: %s\n", why.c_str());
      reported_ = why;
    }
  }
  return setup_ ? &*setup_ : nullptr;
}

CompiledEffect::Program* CompiledEffect::ProgramFor(const PassSetup& setup) {
  const int64_t vs = setup.vertexShader ? int64_t(setup.vertexShader->object) : -1;
  const int64_t ps = setup.pixelShader ? int64_t(setup.pixelShader->object) : -1;
  auto [it, added] = programs_.try_emplace({vs, ps});
  Program& program = it->second;
  if (!added) return &program;
  if (!setup.pixelShader) {
    program.error =
        setup.vertexShader
            ? "a vertex shader without a pixel shader (fixed-function pixels) is not supported"
            : "the pass draws with the fixed-function pipeline, which compiled effects do not use here";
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
  for (const auto& s : pixel.shader->samplers) {
    if (s.vertex || s.unit >= kMaxTexUnits) continue;
    const GLint at = glGetUniformLocation(p, ("gk_s" + std::to_string(s.unit)).c_str());
    if (at < 0) continue;
    glUniform1i(at, GLint(s.unit));
    program.units.push_back(s.unit);
  }
  if (!vertex) program.vc = glGetUniformLocation(p, "gk_worldViewProj");
  return &program;
}

GLuint CompiledEffect::SamplerObject(const SamplerSetup& sampler) {
  // Direct3D's defaults: wrap, point sampling, no mipmaps.
  uint32_t address[3] = {1, 1, 1}, mag = 1, min = 1, border = 0;
  for (const auto& [state, value] : sampler.states) {
    if (state >= 1 && state <= 3) address[state - 1] = value;
    if (state == 4) border = value;
    if (state == 5) mag = value;
    if (state == 6) min = value;
  }
  std::vector<std::pair<uint32_t, uint32_t>> key{{1, address[0]}, {2, address[1]}, {3, address[2]},
                                                 {4, border},     {5, mag},        {6, min}};
  if (auto it = samplers_.find(key); it != samplers_.end()) return it->second;
  GLuint s = 0;
  glGenSamplers(1, &s);
  auto wrap = [](uint32_t a) { return a == 4 ? GLint(GL_CLAMP_TO_BORDER) : GlTextureAddress(a); };
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(address[0]));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(address[1]));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap(address[2]));
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag >= 2 ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min >= 2 ? GL_LINEAR : GL_NEAREST);
  const float color[4] = {float((border >> 16) & 255) / 255.0f, float((border >> 8) & 255) / 255.0f,
                          float(border & 255) / 255.0f, float(border >> 24) / 255.0f};
  glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, color);
  samplers_[key] = s;
  return s;
}

std::vector<CompiledEffect::Binding> CompiledEffect::Apply(DeviceCore& core) {
  std::vector<Binding> bindings;
  const PassSetup* setup = Setup();
  Program* program = setup ? ProgramFor(*setup) : nullptr;
  if (!program || !program->program) {
    if (program && program->error != reported_) {
      std::fprintf(stderr, "glimmerkit: effect pass not drawn: %s\n", program->error.c_str());
      reported_ = program->error;
    }
    core.UseProgram(0);
    return bindings;
  }
  core.UseProgram(program->program);
  auto send = [](GLint at, const Registers& r, bool pixel, GLint iAt, GLint bAt) {
    const size_t floats = std::min<size_t>(r.floats.size() / 4, pixel ? 224 : 256);
    if (at >= 0 && floats) glUniform4fv(at, GLsizei(floats), r.floats.data());
    const size_t ints = std::min<size_t>(r.ints.size() / 4, 16);
    if (iAt >= 0 && ints) glUniform4iv(iAt, GLsizei(ints), r.ints.data());
    const size_t bools = std::min<size_t>(r.bools.size(), 16);
    if (bAt >= 0 && bools) {
      GLint values[16];
      for (size_t i = 0; i < bools; ++i) values[i] = r.bools[i];
      glUniform1iv(bAt, GLsizei(bools), values);
    }
  };
  if (setup->vertexShader) {
    send(program->vc, setup->vertexShader->registers, false, program->vi, program->vb);
  } else if (program->vc >= 0) {
    const Matrix wvp = core.State().world * core.State().view * core.State().projection;
    glUniformMatrix4fv(program->vc, 1, GL_TRUE, wvp.Data());
  }
  send(program->pc, setup->pixelShader->registers, true, program->pi, program->pb);
  if (program->posFixup >= 0) {
    const float w = float(std::max<uint32_t>(core.TargetWidth(), 1)),
                h = float(std::max<uint32_t>(core.TargetHeight(), 1));
    glUniform4f(program->posFixup, 1.0f / w, -1.0f, 1.0f / h, 0.0f);
  }
  if (program->bumpEnv >= 0 || program->bumpLum >= 0) {
    float env[32] = {}, lum[32] = {};
    for (const auto& [stage, type, value] : setup->stageStates) {
      if (stage >= 8) continue;
      if (type >= 7 && type <= 10) env[stage * 4 + (type - 7)] = Bits(value);
      if (type == 22 || type == 23) lum[stage * 4 + (type - 22)] = Bits(value);
    }
    if (program->bumpEnv >= 0) glUniform4fv(program->bumpEnv, 8, env);
    if (program->bumpLum >= 0) glUniform4fv(program->bumpLum, 8, lum);
  }
  for (uint32_t unit : program->units) {
    Binding b;
    b.unit = unit;
    static const SamplerSetup none;
    const SamplerSetup* sampler = &none;
    for (const auto& s : setup->samplers)
      if (s.unit == unit) sampler = &s;
    if (auto it = textures_.find(sampler->texture); it != textures_.end()) b.texture = it->second;
    b.sampler = SamplerObject(*sampler);
    bindings.push_back(std::move(b));
  }
  return bindings;
}

}  // namespace gk::gfx::fx
