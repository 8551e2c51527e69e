#pragma once
// A compiled Direct3D 9 effect (the fx_2_0 binary: the magic 0xFEFF0901, bytes 01 09 FF FE, then a
// table of parameters, techniques of passes of state assignments, and the objects they refer to: strings
// and vs/ps shader bytecode). LoadEffect reads one from untrusted bytes: every count, offset and string is
// checked against the bytes, nesting and the total work are bounded, and bytes that do not hold an effect
// give a reason instead of a result. WriteEffect makes the bytes of a description again (effect compile and
// tests use it); what it writes loads back to the same description.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gk::gfx::fx {

constexpr uint32_t kEffectMagic = 0xFEFF0901;

enum class ParameterClass : uint32_t { Scalar, Vector, MatrixRows, MatrixColumns, Object, Struct };
enum class ParameterType : uint32_t {
  Void,
  Bool,
  Int,
  Float,
  String,
  Texture,
  Texture1D,
  Texture2D,
  Texture3D,
  TextureCube,
  Sampler,
  Sampler1D,
  Sampler2D,
  Sampler3D,
  SamplerCube,
  PixelShader,
  VertexShader,
  PixelFragment,
  VertexFragment,
};

// Parameter flags.
constexpr uint32_t kParameterShared = 1;

bool IsNumeric(ParameterType type);
bool IsSampler(ParameterType type);
bool IsTexture(ParameterType type);
bool IsShader(ParameterType type);
std::string_view ClassName(ParameterClass c);
std::string_view TypeName(ParameterType t);

struct State;

// A parameter, annotation or state value: its type and its initial value.
struct Value {
  std::string name, semantic;
  ParameterClass cls = ParameterClass::Scalar;
  ParameterType type = ParameterType::Float;
  uint32_t rows = 1, columns = 1;
  uint32_t elements = 0;           // 0: not an array
  uint32_t flags = 0;              // parameters only (kParameterShared)
  std::vector<Value> members;      // struct members (their own values unused: see data)
  std::vector<Value> annotations;  // parameters only
  // Numeric values of every element (and struct member) in order, as stored: 32-bit words, floats, ints or
  // bools by type; matrices in the order of their class (rows one after another for MatrixRows, columns
  // for MatrixColumns).
  std::vector<uint32_t> data;
  std::vector<uint32_t> objects;                  // strings, textures, shaders: one object index per element
  std::vector<std::vector<State>> samplerStates;  // samplers: the sampler_state block of each element

  uint32_t ElementCount() const { return elements ? elements : 1; }
  // 32-bit words of one element of a numeric or struct type.
  uint32_t ElementWords() const;
};

// Where a state's value comes from.
enum class StateSource : uint32_t {
  Constant,       // value holds it (or, for a shader, the object that holds the bytecode)
  Parameter,      // the parameter named by reference, e.g. Texture = <tex>
  Expression,     // the preshader in expression, evaluated from parameters when the pass begins
  ArraySelector,  // element (expression's result) of the array parameter named by reference
};

struct State {
  uint32_t operation = 0;  // index into the state table (StateInfoFor)
  uint32_t index = 0;      // the stage, sampler, light or first register the state addresses
  Value value;             // its type, and its value when the source is Constant
  StateSource source = StateSource::Constant;
  std::string reference;
  std::vector<uint32_t> expression;  // preshader tokens
};

struct Pass {
  std::string name;
  std::vector<Value> annotations;
  std::vector<State> states;
};

struct Technique {
  std::string name;
  std::vector<Value> annotations;
  std::vector<Pass> passes;
};

// Strings and shader bytecode, by the object index values refer to.
struct Object {
  std::vector<uint8_t> bytes;
};

struct EffectBinary {
  std::vector<Value> parameters;
  std::vector<Technique> techniques;
  std::vector<Object> objects;

  const Value* FindParameter(std::string_view name) const;
  const Technique* FindTechnique(std::string_view name) const;
  // A string object's text (without its terminating zero); empty for other objects.
  std::string StringObject(uint32_t index) const;
  // A shader object as 32-bit tokens; empty when the object holds no whole token.
  std::vector<uint32_t> ShaderTokens(uint32_t index) const;
};

struct LoadResult {
  std::optional<EffectBinary> effect;
  std::string error;  // empty on success
};
LoadResult LoadEffect(std::span<const uint8_t> bytes);

std::vector<uint8_t> WriteEffect(const EffectBinary& effect);

// The state table: what each state operation sets.
enum class StateClass : uint8_t {
  RenderState,
  TextureStage,
  Transform,
  Material,
  Light,
  LightEnable,
  VertexShader,
  PixelShader,
  ShaderConstant,
  Texture,
  SamplerState,
  Sampler,
  NPatchMode,
  Unknown,
};
enum class ShaderConstantKind : uint8_t {
  VertexFloat,
  VertexBool,
  VertexInt,
  PixelFloat,
  PixelBool,
  PixelInt
};
struct StateInfo {
  StateClass cls;
  uint32_t op;            // the render state, stage state, transform, sampler state or constant kind
  std::string_view name;  // as written in effect files
};
// Null for an operation outside the table.
const StateInfo* StateInfoFor(uint32_t operation);
// The operation of a state name (compared without case); nullopt when unknown.
std::optional<uint32_t> StateOperation(std::string_view name);

}  // namespace gk::gfx::fx
