/*
 * Holds an effect's current parameter values and works a technique's pass out into a
 * device-independent PassSetup. Make copies the binary's parameters as the starting values, reads
 * a Preshader for every expression or array-selector state (in sampler parameters and in passes)
 * and keeps, per shader object, its tokens, constant table and any preshader. Evaluate goes
 * through the pass's states in order, turning each into a 32-bit word through StateWord and
 * StateFloats, choosing shaders through ApplyShader and gathering samplers and transforms. It then
 * fills each shader's registers from shader-constant states, then from parameters through the
 * constant table, and last runs the shader's preshader. Expressions read values_ through
 * Parameter, so values set by SetFloats show up in the next Evaluate.
 */
#include "platform/gfx/fx/EffectInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gk::gfx::fx {
namespace {

// Float words are reinterpreted bit for bit and Int words read as signed; any other type (bool)
// reads as 1 when the word is nonzero.
float AsFloat(ParameterType type, uint32_t word) {
  switch (type) {
    case ParameterType::Float: {
      float f;
      std::memcpy(&f, &word, 4);
      return f;
    }
    case ParameterType::Int:
      return float(int32_t(word));
    default:
      return word ? 1.0f : 0.0f;
  }
}

// The inverse of AsFloat. For Int the value is truncated toward zero after clamping: 3.7 gives 3,
// -1e20 gives INT32_MIN, and NaN or infinity gives 0.
uint32_t FromFloat(ParameterType type, float v) {
  switch (type) {
    case ParameterType::Float: {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      return u;
    }
    case ParameterType::Int:
      // 2147483520 is the largest float below 2^31, so the conversion to int32_t cannot overflow.
      return std::isfinite(v) ? uint32_t(int32_t(std::clamp(v, -2147483648.0f, 2147483520.0f))) : 0u;
    default:
      return v != 0.0f ? 1u : 0u;
  }
}

// States whose word carries float bits rather than an integer, by class and the op number from
// StateInfo; StateWord and SetFloats-free paths use this to choose the encoding.
bool IsFloatState(StateClass cls, uint32_t op) {
  switch (cls) {
    case StateClass::RenderState:
      return op == 36 || op == 37 || op == 38 || op == 154 || op == 155 || op == 166 ||
             (op >= 158 && op <= 160) || op == 170 || op == 175 || op == 195 || (op >= 178 && op <= 183);
    case StateClass::SamplerState:
      return op == 8;
    case StateClass::TextureStage:
      return (op >= 7 && op <= 10) || op == 22 || op == 23;
    default:
      return false;
  }
}

// States whose floats are packed as one color word (alpha, then the first three components) in
// StateWord.
bool IsColorState(StateClass cls, uint32_t op) {
  return (cls == StateClass::RenderState && (op == 34 || op == 60 || op == 139 || op == 193)) ||
         (cls == StateClass::SamplerState && op == 4) || (cls == StateClass::TextureStage && op == 32);
}

// One color channel from 0 to 255: clamped to [0, 1], NaN or infinity as 0, rounded to nearest, so
// 0.5 gives 128.
uint32_t Channel(float v) {
  return uint32_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Fails on the first expression or shader preshader that cannot be read, leaving *error naming it.
std::optional<EffectInstance> EffectInstance::Make(EffectBinary binary, std::string* error) {
  EffectInstance fx;
  fx.binary_ = std::move(binary);
  // Values start as the binary's initial values; binary_ itself is never changed afterwards.
  fx.values_ = fx.binary_.parameters;
  auto addExpression = [&](const State& s) -> bool {
    // Only these two sources carry an expression; the Preshader is keyed by the state's address
    // inside binary_, so PreshaderOf finds it only for states of this instance's own binary.
    if (s.source != StateSource::Expression && s.source != StateSource::ArraySelector) return true;
    std::string why;
    auto p = Preshader::FromExpression(s.expression, &why);
    if (!p) {
      if (error) *error = "state " + std::string(StateInfoFor(s.operation)->name) + ": " + why;
      return false;
    }
    fx.expressions_.emplace_back(&s, std::move(*p));
    return true;
  };
  // Sampler states inside sampler parameters, which useSampler turns into words during Evaluate.
  for (const auto& p : fx.binary_.parameters)
    for (const auto& states : p.samplerStates)
      for (const auto& s : states)
        if (!addExpression(s)) return std::nullopt;
  for (const auto& t : fx.binary_.techniques)
    for (const auto& pass : t.passes)
      for (const auto& s : pass.states)
        if (!addExpression(s)) return std::nullopt;
  // try_emplace keeps the first parameter of a repeated name, so Parameter and SetFloats always
  // reach that one.
  for (size_t i = 0; i < fx.values_.size(); ++i) fx.index_.try_emplace(fx.values_[i].name, i);
  fx.shaderPreshaders_.resize(fx.binary_.objects.size());
  fx.shaderTokens_.resize(fx.binary_.objects.size());
  fx.shaderConstants_.resize(fx.binary_.objects.size());
  // The three per-object vectors stay parallel to binary_.objects; objects without tokens keep
  // empty entries.
  for (uint32_t i = 0; i < fx.binary_.objects.size(); ++i) {
    auto tokens = fx.binary_.ShaderTokens(i);
    if (tokens.empty()) continue;
    // Read from the tokens before they are moved into shaderTokens_.
    fx.shaderConstants_[i] = ReadConstantTable(tokens);
    fx.shaderTokens_[i] = std::move(tokens);
    const auto& kept = fx.shaderTokens_[i];
    if ((kept[0] & 0xFFFE0000u) != 0xFFFE0000u) continue;  // not a vs/ps shader
    std::string why;
    fx.shaderPreshaders_[i] = Preshader::FromShader(kept, &why);
    // A null preshader with no reason means the shader simply has none, which is not an error.
    if (!fx.shaderPreshaders_[i] && !why.empty()) {
      if (error) *error = "the preshader of shader object " + std::to_string(i) + ": " + why;
      return std::nullopt;
    }
  }
  return fx;
}

const Value* EffectInstance::Parameter(std::string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &values_[it->second];
}

Value* EffectInstance::Find(std::string_view name) {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &values_[it->second];
}

// Writes at most as many values as the parameter holds; extra input is dropped and missing input
// leaves the remaining words unchanged.
bool EffectInstance::SetFloats(std::string_view name, std::span<const float> values, bool* changed) {
  if (changed) *changed = false;
  Value* p = Find(name);
  if (!p || !IsNumeric(p->type) || p->cls == ParameterClass::Struct) return false;
  // per is the word count of one element, so an array of three float4 has per 4 and e picks the
  // element.
  const uint32_t per = p->rows * p->columns;
  const size_t n = std::min(values.size(), p->data.size());
  for (size_t i = 0; i < n; ++i) {
    const size_t e = i / per, k = i % per, r = k / p->columns, c = k % p->columns;
    // For a column-major matrix the row-by-row input index is transposed: in a 4x4, input 1 (row
    // 0, column 1) is stored at word 1*4 + 0 = 4.
    const size_t at = e * per + (p->cls == ParameterClass::MatrixColumns ? c * p->rows + r : k);
    const uint32_t word = FromFloat(p->type, values[i]);
    // Compared after conversion, so writing the same value again leaves *changed false.
    if (changed && p->data[at] != word) *changed = true;
    p->data[at] = word;
  }
  return true;
}

// The same index mapping as SetFloats read the other way, so a matrix comes back row by row; an
// absent or non-numeric parameter gives an empty vector.
std::vector<float> EffectInstance::Floats(std::string_view name) const {
  const Value* p = Parameter(name);
  std::vector<float> out;
  if (!p || !IsNumeric(p->type) || p->cls == ParameterClass::Struct) return out;
  const uint32_t per = p->rows * p->columns;
  out.resize(p->data.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t e = i / per, k = i % per, r = k / p->columns, c = k % p->columns;
    const size_t at = e * per + (p->cls == ParameterClass::MatrixColumns ? c * p->rows + r : k);
    out[i] = AsFloat(p->type, p->data[at]);
  }
  return out;
}

// A linear search by address over all expression states.
const Preshader* EffectInstance::PreshaderOf(const State& state) const {
  for (const auto& [s, p] : expressions_)
    if (s == &state) return &p;
  return nullptr;
}

// out is cleared first, so a missing parameter, a non-numeric one or an expression without a
// preshader all give an empty list.
void EffectInstance::StateFloats(const State& s, std::vector<float>& out) const {
  out.clear();
  switch (s.source) {
    case StateSource::Constant:
      for (uint32_t w : s.value.data) out.push_back(AsFloat(s.value.type, w));
      break;
    case StateSource::Parameter:
      if (const Value* p = Parameter(s.reference); p && IsNumeric(p->type))
        for (uint32_t w : p->data) out.push_back(AsFloat(p->type, w));
      break;
    case StateSource::Expression:
    case StateSource::ArraySelector:
      if (const Preshader* p = PreshaderOf(s)) {
        // The expression fills as many floats as the state's value type holds (words per element
        // times elements), at least 1 and at most 1024.
        const uint32_t count =
            std::max<uint32_t>(1, std::min<uint32_t>(s.value.ElementWords() * s.value.ElementCount(), 1024));
        out.resize(count);
        p->Evaluate([this](std::string_view n) { return Parameter(n); }, std::span<float>(out));
      }
      break;
  }
}

// Integer and bool values of states that are not float states pass through unchanged; everything
// else goes through StateFloats and is encoded by the kind of state.
uint32_t EffectInstance::StateWord(const State& s) const {
  const StateInfo* info = StateInfoFor(s.operation);
  if (!info) return 0;
  if (s.source == StateSource::Constant && !s.value.data.empty() && s.value.type != ParameterType::Float &&
      !IsFloatState(info->cls, info->op))
    return s.value.data[0];
  if (s.source == StateSource::Parameter) {
    const Value* p = Parameter(s.reference);
    if (p && !p->data.empty() && p->type != ParameterType::Float && !IsFloatState(info->cls, info->op))
      return p->data[0];
  }
  // Reused between calls on a thread to avoid allocating; StateFloats clears it each time.
  thread_local std::vector<float> f;
  StateFloats(s, f);
  if (f.empty()) return 0;
  // Colors need three components; alpha defaults to 1. {1, 0.5, 0} packs to 0xFFFF8000.
  if (IsColorState(info->cls, info->op) && f.size() >= 3) {
    const float a = f.size() >= 4 ? f[3] : 1.0f;
    return Channel(a) << 24 | Channel(f[0]) << 16 | Channel(f[1]) << 8 | Channel(f[2]);
  }
  if (IsFloatState(info->cls, info->op)) return FromFloat(ParameterType::Float, f[0]);
  // Other states take the first float as an integer: 2.0 gives 2, and negatives go through int64_t
  // so -1 gives 0xFFFFFFFF; 4294967040 is the largest float below 2^32.
  return std::isfinite(f[0]) ? uint32_t(int64_t(std::clamp(f[0], -2147483648.0f, 4294967040.0f))) : 0u;
}

// The pass is marked as setting this shader even when the state chooses none, so Evaluate does not
// clear it.
bool EffectInstance::ApplyShader(const State& s, bool pixel, PassSetup& setup, std::string* error) const {
  (pixel ? setup.setsPixelShader : setup.setsVertexShader) = true;
  std::optional<uint32_t> object;
  const char* kind = pixel ? "pixel shader" : "vertex shader";
  switch (s.source) {
    case StateSource::Constant:
      // A literal shader state names its object directly.
      if (!s.value.objects.empty()) object = s.value.objects[0];
      break;
    case StateSource::Parameter: {
      const Value* p = Parameter(s.reference);
      if (!p || !IsShader(p->type)) {
        if (error) *error = std::string(kind) + " names " + s.reference + ", which is no shader";
        return false;
      }
      if (!p->objects.empty()) object = p->objects[0];
      break;
    }
    case StateSource::Expression:
    case StateSource::ArraySelector: {
      const Value* p = Parameter(s.reference);
      if (!p || !IsShader(p->type)) {
        if (error) *error = std::string(kind) + " chooses from " + s.reference + ", which is no shader array";
        return false;
      }
      // Without a preshader the index stays 0; a fractional index is truncated, so 1.7 picks
      // element 1.
      const Preshader* pre = PreshaderOf(s);
      float at = 0.0f;
      if (pre) pre->Evaluate([this](std::string_view n) { return Parameter(n); }, std::span<float>(&at, 1));
      if (!std::isfinite(at) || at < 0.0f || at >= float(p->objects.size())) {
        if (error)
          *error = std::string(kind) + " index " + std::to_string(at) + " is outside " + s.reference + " (" +
                   std::to_string(p->objects.size()) + " shaders)";
        return false;
      }
      object = p->objects[size_t(at)];
      break;
    }
  }
  auto& slot = pixel ? setup.pixelShader : setup.vertexShader;
  // An object that is absent, out of range or has no tokens means fixed function, not an error.
  if (!object || *object >= shaderTokens_.size() || shaderTokens_[*object].empty()) {
    slot.reset();  // no shader: fixed function
    return true;
  }
  if (!slot) slot.emplace();
  slot->object = *object;
  // Spans into this instance's storage: the setup is only usable while the instance lives and is
  // not moved from.
  slot->tokens = shaderTokens_[*object];
  slot->constants = shaderConstants_[*object];
  // Registers start empty (read as 0) each time; their storage is kept.
  slot->registers.floats.clear();
  slot->registers.ints.clear();
  slot->registers.bools.clear();
  return true;
}

// Builds a fresh setup through the reusing overload.
std::optional<PassSetup> EffectInstance::Evaluate(const Technique& technique, uint32_t passIndex,
                                                  std::string* error) const {
  PassSetup setup;
  if (!Evaluate(technique, passIndex, setup, error)) return std::nullopt;
  return setup;
}

// The technique must be one of Binary()'s techniques, or no expression state finds its preshader.
bool EffectInstance::Evaluate(const Technique& technique, uint32_t passIndex, PassSetup& setup,
                              std::string* error) const {
  if (passIndex >= technique.passes.size()) {
    if (error)
      *error = "technique " + technique.name + " has " + std::to_string(technique.passes.size()) + " passes";
    return false;
  }
  const Pass& pass = technique.passes[passIndex];
  // The setup's lists are emptied but keep their storage, and so do these: once a pass has been worked
  // out, working it out again allocates little.
  setup.renderStates.clear();
  setup.stageStates.clear();
  setup.setsVertexShader = setup.setsPixelShader = false;
  // Entries of setup.samplers past samplersUsed are stale storage from an earlier call, reused by
  // unit and cut off after the loop.
  size_t samplersUsed = 0;
  setup.ignored.clear();
  setup.transforms.clear();
  struct ConstantState {
    ShaderConstantKind kind;
    uint32_t first;
    std::vector<float> values;
  };
  // Shared by every Evaluate on this thread; only the first constantsUsed entries belong to this
  // call.
  thread_local std::vector<ConstantState> constantStates;
  size_t constantsUsed = 0;
  // Finds the entry for a sampler number or takes the next spare one, so states naming the same
  // number in any order merge into one SamplerSetup.
  auto unit = [&](uint32_t index) -> SamplerSetup& {
    for (size_t i = 0; i < samplersUsed; ++i)
      if (setup.samplers[i].unit == index) return setup.samplers[i];
    if (samplersUsed == setup.samplers.size()) setup.samplers.emplace_back();
    SamplerSetup& s = setup.samplers[samplersUsed++];
    s.unit = index;
    s.sampler.clear();
    s.texture.clear();
    s.states.clear();
    return s;
  };
  // Binds a sampler parameter: only its first element's states are read, a Texture state gives the
  // texture and sampler states are appended as words after any already in the unit.
  auto useSampler = [&](SamplerSetup& target, const std::string& name) {
    const Value* p = Parameter(name);
    if (!p || !IsSampler(p->type)) return;
    target.sampler = name;
    if (p->samplerStates.empty()) return;
    for (const State& st : p->samplerStates[0]) {
      const StateInfo* info = StateInfoFor(st.operation);
      if (info->cls == StateClass::Texture) {
        if (st.source == StateSource::Parameter) target.texture = st.reference;
      } else if (info->cls == StateClass::SamplerState) {
        target.states.emplace_back(info->op, StateWord(st));
      }
    }
  };
  // Pass states are applied in their written order, so a later state of the same kind lands later
  // in its list.
  for (const State& s : pass.states) {
    const StateInfo* info = StateInfoFor(s.operation);
    switch (info->cls) {
      case StateClass::RenderState:
        setup.renderStates.emplace_back(info->op, StateWord(s));
        break;
      case StateClass::TextureStage:
        setup.stageStates.push_back({s.index, info->op, StateWord(s)});
        break;
      case StateClass::VertexShader:
      case StateClass::PixelShader:
        // A bad shader index stops the whole pass with the reason from ApplyShader.
        if (!ApplyShader(s, info->cls == StateClass::PixelShader, setup, error)) return false;
        break;
      case StateClass::ShaderConstant: {
        // Constant states are only gathered here; they reach the registers after every state has
        // been seen and the shaders are known.
        if (constantsUsed == constantStates.size()) constantStates.emplace_back();
        ConstantState& cs = constantStates[constantsUsed++];
        cs.kind = ShaderConstantKind(info->op);
        cs.first = s.index;
        StateFloats(s, cs.values);
        break;
      }
      case StateClass::Texture:
        // Only a texture named by a parameter is bound; other sources of a Texture state are
        // dropped.
        if (s.source == StateSource::Parameter) unit(s.index).texture = s.reference;
        break;
      case StateClass::SamplerState:
        unit(s.index).states.emplace_back(info->op, StateWord(s));
        break;
      case StateClass::Sampler:
        if (s.source == StateSource::Parameter) useSampler(unit(s.index), s.reference);
        break;
      case StateClass::Transform: {
        // A matrix parameter row by row, whatever order it keeps; a literal or an expression as given.
        thread_local std::vector<float> m;
        if (s.source == StateSource::Parameter)
          m = Floats(s.reference);
        else
          StateFloats(s, m);
        // A transform needs all sixteen values; fewer skip the state silently.
        if (m.size() < 16) break;
        std::array<float, 16> matrix;
        std::copy_n(m.begin(), 16, matrix.begin());
        // The transform number is the state's op plus its bracketed index, as the header describes
        // for texture and world transforms.
        setup.transforms.emplace_back(info->op + s.index, matrix);
        break;
      }
      default:
        // Any other class is recorded by name rather than applied.
        setup.ignored.emplace_back(info->name);
        break;
    }
  }
  // Drops the stale samplers left from a previous use of setup.
  setup.samplers.resize(samplersUsed);
  // A setup reused from another pass may still hold a shader this pass never set.
  if (!setup.setsVertexShader) setup.vertexShader.reset();
  if (!setup.setsPixelShader) setup.pixelShader.reset();
  const ParameterLookup lookup = [this](std::string_view n) { return Parameter(n); };
  for (int pixel = 0; pixel < 2; ++pixel) {
    auto& slot = pixel ? setup.pixelShader : setup.vertexShader;
    if (!slot) continue;
    Registers& regs = slot->registers;
    // Register order: shader-constant states first, then parameters through the constant table,
    // then the preshader, which runs last.
    for (size_t k = 0; k < constantsUsed; ++k) {
      const ConstantState& cs = constantStates[k];
      // Kinds from PixelFloat on belong to the pixel shader.
      const bool forPixel = cs.kind >= ShaderConstantKind::PixelFloat;
      if (forPixel != bool(pixel)) continue;
      // Modulo 3 maps a pixel kind onto the vertex kind of the same register set.
      const auto kind = ShaderConstantKind(uint32_t(cs.kind) % 3);
      // Float and int registers hold four components each and bool registers one, so
      // PixelShaderConstantF[2] with four values fills components 8 to 11.
      const uint64_t last =
          uint64_t(cs.first) * (kind == ShaderConstantKind::VertexBool ? 1 : 4) + cs.values.size();
      // A state reaching past 16384 components is skipped as a whole.
      if (last > 4096 * 4) continue;
      for (size_t i = 0; i < cs.values.size(); ++i) {
        const size_t at = size_t(cs.first) * (kind == ShaderConstantKind::VertexBool ? 1 : 4) + i;
        if (kind == ShaderConstantKind::VertexFloat) {
          // Storage grows by whole four-component registers: at 5 resizes to 8, with new
          // components read as 0.
          if (regs.floats.size() <= at) regs.floats.resize((at + 4) & ~size_t(3), 0.0f);
          regs.floats[at] = cs.values[i];
        } else if (kind == ShaderConstantKind::VertexInt) {
          if (regs.ints.size() <= at) regs.ints.resize((at + 4) & ~size_t(3), 0);
          // Int registers take the float truncated toward zero.
          regs.ints[at] = int32_t(cs.values[i]);
        } else {
          if (regs.bools.size() <= at) regs.bools.resize(at + 1, 0);
          regs.bools[at] = cs.values[i] != 0.0f;
        }
      }
    }
    // Parameters named in the shader's constant table: samplers bind units, everything else is
    // placed into registers.
    for (const Constant& c : slot->constants) {
      if (c.set == RegisterSet::Sampler) {
        // A vertex shader's samplers are the device's vertex texture samplers, numbered from 257.
        const uint32_t base = pixel ? 0 : kVertexSamplerBase;
        // An array of samplers binds count units, at least 1 and at most 16.
        for (uint32_t k = 0; k < std::min<uint32_t>(std::max<uint32_t>(c.count, 1), 16); ++k) {
          SamplerSetup& target = unit(base + c.index + k);
          // A sampler already bound by a pass state keeps that binding.
          if (target.sampler.empty()) useSampler(target, c.name);
        }
        continue;
      }
      if (const Value* p = Parameter(c.name)) PlaceConstant(*p, c, regs);
    }
    // The preshader reads parameters through lookup and fills its registers after the states and
    // parameters have been placed.
    if (slot->object < shaderPreshaders_.size() && shaderPreshaders_[slot->object])
      shaderPreshaders_[slot->object]->Run(lookup, regs);
  }
  return true;
}

}  // namespace gk::gfx::fx
