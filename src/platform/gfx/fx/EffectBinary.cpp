/*
 * Reads and writes the compiled effect format: an 8-byte header holding a magic word and the
 * offset of the tables, then data that the tables reach by byte offsets counted from the end of
 * that header. LoadEffect checks the size and the magic, then a Loader walks the tables, following
 * offsets to typedefs and values to rebuild parameters, techniques, passes, states and object
 * bytes; any bad field throws a LoadError that becomes the result's error text. Writer does the
 * reverse: it first appends names, typedefs and values to a word blob and records their offsets,
 * then builds the tables that point into it, followed by the string and resource sections.
 * Resources tie shader bytes, expressions and parameter references to a single state, named by
 * technique, pass and state, or by parameter, element and state.
 */
#include "platform/gfx/fx/EffectBinary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace gk::gfx::fx {

bool IsNumeric(ParameterType t) {
  return t == ParameterType::Bool || t == ParameterType::Int || t == ParameterType::Float;
}
bool IsSampler(ParameterType t) {
  // Relies on the sampler types lying next to each other in the enumeration, from Sampler through
  // SamplerCube.
  return t >= ParameterType::Sampler && t <= ParameterType::SamplerCube;
}
bool IsTexture(ParameterType t) {
  return t >= ParameterType::Texture && t <= ParameterType::TextureCube;
}
bool IsShader(ParameterType t) {
  return t == ParameterType::PixelShader || t == ParameterType::VertexShader;
}

std::string_view ClassName(ParameterClass c) {
  static constexpr std::string_view kNames[] = {"scalar",         "vector", "matrix_rows",
                                                "matrix_columns", "object", "struct"};
  // A class value past the table gives "unknown" instead of reading beyond the array.
  return uint32_t(c) < std::size(kNames) ? kNames[uint32_t(c)] : "unknown";
}

std::string_view TypeName(ParameterType t) {
  static constexpr std::string_view kNames[] = {
      "void",        "bool",         "int",           "float",         "string",
      "texture",     "texture1d",    "texture2d",     "texture3d",     "texturecube",
      "sampler",     "sampler1d",    "sampler2d",     "sampler3d",     "samplercube",
      "pixelshader", "vertexshader", "pixelfragment", "vertexfragment"};
  return uint32_t(t) < std::size(kNames) ? kNames[uint32_t(t)] : "unknown";
}

// Words of one element: a struct sums its non-object members' words times their element counts, so
// a float3 plus a 2-element float2 gives 3 + 2*2 = 7; objects hold no words.
uint32_t Value::ElementWords() const {
  if (cls == ParameterClass::Struct) {
    uint32_t words = 0;
    for (const auto& m : members)
      if (m.cls != ParameterClass::Object) words += m.ElementWords() * m.ElementCount();
    return words;
  }
  if (cls == ParameterClass::Object) return 0;
  return rows * columns;
}

const Value* EffectBinary::FindParameter(std::string_view name) const {
  for (const auto& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

const Technique* EffectBinary::FindTechnique(std::string_view name) const {
  for (const auto& t : techniques)
    if (t.name == name) return &t;
  return nullptr;
}

// The object's bytes up to the first NUL; an index past the objects gives an empty string.
std::string EffectBinary::StringObject(uint32_t index) const {
  if (index >= objects.size()) return {};
  const auto& b = objects[index].bytes;
  std::string s(b.begin(), b.end());
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}

// Trailing bytes past a multiple of 4 are dropped, so a 10-byte object gives 2 tokens.
std::vector<uint32_t> EffectBinary::ShaderTokens(uint32_t index) const {
  if (index >= objects.size()) return {};
  const auto& b = objects[index].bytes;
  std::vector<uint32_t> tokens(b.size() / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), b.data(), tokens.size() * 4);
  return tokens;
}

namespace {

// Caps: 64 MiB of input, 65536 objects, 8 levels of nesting and 4 rows or columns per numeric
// value.
constexpr size_t kMaxEffectBytes = 64u << 20;
constexpr uint32_t kMaxObjects = 1u << 16;
constexpr uint32_t kMaxDepth = 8;
constexpr uint32_t kMaxRowsColumns = 4;
// In a resource, a technique of kNoIndex means the state belongs to a parameter's sampler, and an
// element of kNoIndex means element 0.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& why) {
  throw LoadError(why);
}

std::string Hex(size_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%zx", v);
  return buffer;
}

class Loader {
 public:
  // base_ starts after the 8-byte header, so every offset is relative to it and error messages add
  // 8 to give the file offset. The budget caps how many typedefs and elements get read, so offsets
  // that point back at bytes already read cannot make loading run without end.
  explicit Loader(std::span<const uint8_t> base) : base_(base), budget_(base.size() / 2 + 65536) {}

  uint32_t U32(size_t offset) const {
    // Testing offset > size first keeps size - offset from wrapping; memcpy permits unaligned
    // offsets.
    if (offset > base_.size() || base_.size() - offset < 4)
      Fail("a field at " + Hex(offset + 8) + " lies past the end");
    uint32_t v;
    std::memcpy(&v, base_.data() + offset, 4);
    return v;
  }
  uint32_t Next(size_t& cursor) const {
    const uint32_t v = U32(cursor);
    cursor += 4;
    return v;
  }
  // A count of records of recordBytes each that must fit in the bytes after cursor.
  uint32_t Count(size_t& cursor, size_t recordBytes, const char* what) const {
    const uint32_t n = Next(cursor);
    // The count times the smallest record size must fit in what is left; 100 parameters of 16
    // bytes with 1000 bytes left fail. A recordBytes of 0 skips the check, and the min keeps a
    // cursor past the end from wrapping.
    if (recordBytes && uint64_t(n) * recordBytes > base_.size() - std::min(cursor, base_.size()))
      Fail(std::string(what) + " count " + std::to_string(n) + " at " + Hex(cursor + 4) +
           " exceeds the effect's size");
    return n;
  }
  std::string Name(uint32_t offset) const {
    const uint32_t size = U32(offset);
    // U32 has already shown that offset + 4 fits, so this subtraction cannot wrap.
    if (size > base_.size() - offset - 4) Fail("a name at " + Hex(offset + 8) + " runs past the end");
    std::string s(reinterpret_cast<const char*>(base_.data() + offset + 4), size);
    if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return s;
  }
  void Spend() {
    // Post-decrement: loading fails on the first call made once the budget is already 0.
    if (budget_-- == 0) Fail("the effect nests more values than its size can hold");
  }

  // Layout: type, class, name offset, semantic offset, element count, then words that depend on
  // the class. Struct members follow inline and are read recursively, one level deeper each.
  Value TypedefAt(size_t& cursor, uint32_t depth) {
    if (depth > kMaxDepth) Fail("structures nest deeper than " + std::to_string(kMaxDepth));
    Spend();
    Value v;
    const uint32_t type = Next(cursor), cls = Next(cursor);
    if (cls > uint32_t(ParameterClass::Struct)) Fail("unknown parameter class " + std::to_string(cls));
    if (type > uint32_t(ParameterType::VertexFragment))
      Fail("unknown parameter type " + std::to_string(type));
    v.cls = ParameterClass(cls);
    v.type = ParameterType(type);
    v.name = Name(Next(cursor));
    v.semantic = Name(Next(cursor));
    v.elements = Next(cursor);
    // A cheap bound that rejects element counts no real data could fill, before any values are
    // read.
    if (v.elements > base_.size())
      Fail("parameter " + v.name + " has " + std::to_string(v.elements) + " elements");
    switch (v.cls) {
      case ParameterClass::Vector:
        // Vectors store columns before rows; scalars and matrices store rows first.
        v.columns = Next(cursor);
        v.rows = Next(cursor);
        break;
      case ParameterClass::Scalar:
      case ParameterClass::MatrixRows:
      case ParameterClass::MatrixColumns:
        v.rows = Next(cursor);
        v.columns = Next(cursor);
        break;
      case ParameterClass::Struct: {
        // Each member typedef takes at least the five fixed words, 20 bytes.
        const uint32_t members = Count(cursor, 20, "struct member");
        v.rows = v.columns = 0;
        for (uint32_t i = 0; i < members; ++i) v.members.push_back(TypedefAt(cursor, depth + 1));
        break;
      }
      case ParameterClass::Object:
        v.rows = v.columns = 0;
        if (IsNumeric(v.type) || v.type == ParameterType::Void)
          Fail("object " + v.name + " of a numeric type");
        break;
    }
    if (v.cls != ParameterClass::Object && v.cls != ParameterClass::Struct) {
      if (!IsNumeric(v.type))
        Fail("value " + v.name + " of class " + std::string(ClassName(v.cls)) + " is not numeric");
      // Every numeric value must be 1 to 4 in each dimension.
      if (v.rows == 0 || v.columns == 0 || v.rows > kMaxRowsColumns || v.columns > kMaxRowsColumns)
        Fail("value " + v.name + " is " + std::to_string(v.rows) + " x " + std::to_string(v.columns));
    }
    return v;
  }

  // Reads the values of v (and its elements and members) from cursor on.
  void ValueAt(Value& v, size_t& cursor, const Value& type, uint32_t depth) {
    for (uint32_t e = 0; e < type.ElementCount(); ++e) ElementAt(v, cursor, type, depth);
  }

  void ElementAt(Value& v, size_t& cursor, const Value& type, uint32_t depth) {
    Spend();
    switch (type.cls) {
      case ParameterClass::Struct:
        for (const auto& m : type.members) ValueAt(v, cursor, m, depth + 1);
        return;
      case ParameterClass::Object:
        if (IsSampler(type.type)) {
          std::vector<State> states;
          // Each sampler state record is 16 bytes: operation, index, typedef offset and value
          // offset.
          const uint32_t count = Count(cursor, 16, "sampler state");
          for (uint32_t i = 0; i < count; ++i) states.push_back(StateAt(cursor, depth + 1));
          v.samplerStates.push_back(std::move(states));
        } else {
          const uint32_t id = Next(cursor);
          // objectCount_ must already be read (Effect does this before the parameters), or every
          // id would fail here.
          if (id >= objectCount_)
            Fail("value " + type.name + " refers to object " + std::to_string(id) + " of " +
                 std::to_string(objectCount_));
          v.objects.push_back(id);
        }
        return;
      default: {
        const uint32_t words = type.rows * type.columns;
        // 64-bit arithmetic so that a large word count cannot wrap the check.
        if (uint64_t(cursor) + uint64_t(words) * 4 > base_.size())
          Fail("the value of " + type.name + " runs past the end");
        for (uint32_t i = 0; i < words; ++i) v.data.push_back(Next(cursor));
        return;
      }
    }
  }

  // The typedef and the value sit at separate offsets; the typedef just read serves both as the
  // type and as the place the values go.
  Value TypedValue(uint32_t typedefOffset, uint32_t valueOffset, uint32_t depth) {
    size_t t = typedefOffset;
    Value v = TypedefAt(t, depth);
    size_t cursor = valueOffset;
    ValueAt(v, cursor, v, depth);
    return v;
  }

  // The depth is handed on to TypedValue, so sampler states inside state values count toward
  // kMaxDepth.
  State StateAt(size_t& cursor, uint32_t depth) {
    if (depth > kMaxDepth) Fail("states nest deeper than " + std::to_string(kMaxDepth));
    State s;
    s.operation = Next(cursor);
    if (!StateInfoFor(s.operation)) Fail("unknown state operation " + std::to_string(s.operation));
    s.index = Next(cursor);
    const uint32_t typedefOffset = Next(cursor), valueOffset = Next(cursor);
    s.value = TypedValue(typedefOffset, valueOffset, depth);
    return s;
  }

  // Each annotation is a pair of typedef and value offsets in the table.
  std::vector<Value> Annotations(size_t& cursor, uint32_t count) {
    std::vector<Value> list;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t t = Next(cursor), v = Next(cursor);
      list.push_back(TypedValue(t, v, 1));
    }
    return list;
  }

  // A size-prefixed block, padded to 4 bytes.
  std::vector<uint8_t> Data(size_t& cursor) {
    const uint32_t size = Next(cursor);
    // Next has just shown the cursor lies within the bytes, so base_.size() - cursor cannot wrap.
    if (size > base_.size() - cursor)
      Fail("a data block of " + std::to_string(size) + " bytes at " + Hex(cursor + 4) + " runs past the end");
    std::vector<uint8_t> bytes(base_.begin() + cursor, base_.begin() + cursor + size);
    // Skips the padding as well: a size of 5 moves the cursor 8 bytes.
    cursor += (size_t(size) + 3) & ~size_t(3);
    return bytes;
  }

  // Table layout: parameter count, technique count, an unused word, object count, the parameter
  // records, the techniques with their passes, then the string and resource counts, the strings
  // and the resources. The 16-byte check covers those first four words.
  EffectBinary Effect(uint32_t start) {
    EffectBinary fx;
    if (start > base_.size() || base_.size() - start < 16)
      Fail("its tables are said to begin at " + Hex(size_t(start) + 8) + ", past its end (" +
           std::to_string(base_.size() + 8) + " bytes)");
    size_t cursor = start;
    const uint32_t parameterCount = Count(cursor, 16, "parameter");
    const uint32_t techniqueCount = Count(cursor, 12, "technique");
    Next(cursor);  // not used
    objectCount_ = Next(cursor);
    if (objectCount_ > kMaxObjects)
      Fail(std::to_string(objectCount_) + " objects is more than an effect may hold");
    // The objects are sized up front so that the strings and resources read later can fill them by
    // id.
    fx.objects.resize(objectCount_);
    for (uint32_t i = 0; i < parameterCount; ++i) {
      const uint32_t t = Next(cursor), v = Next(cursor), flags = Next(cursor);
      // The annotation count comes before the pairs, which follow inline right after it.
      const uint32_t annotations = Count(cursor, 8, "annotation");
      Value p = TypedValue(t, v, 0);
      p.flags = flags;
      p.annotations = Annotations(cursor, annotations);
      fx.parameters.push_back(std::move(p));
    }
    for (uint32_t i = 0; i < techniqueCount; ++i) {
      Technique technique;
      technique.name = Name(Next(cursor));
      const uint32_t annotations = Count(cursor, 8, "annotation");
      const uint32_t passes = Count(cursor, 12, "pass");
      technique.annotations = Annotations(cursor, annotations);
      for (uint32_t p = 0; p < passes; ++p) {
        Pass pass;
        pass.name = Name(Next(cursor));
        const uint32_t passAnnotations = Count(cursor, 8, "annotation");
        const uint32_t states = Count(cursor, 16, "state");
        pass.annotations = Annotations(cursor, passAnnotations);
        for (uint32_t s = 0; s < states; ++s) pass.states.push_back(StateAt(cursor, 0));
        technique.passes.push_back(std::move(pass));
      }
      fx.techniques.push_back(std::move(technique));
    }
    const uint32_t strings = Count(cursor, 8, "string");
    // Both counts come before either section, so strings and resources are read in that order.
    const uint32_t resources = Count(cursor, 24, "resource");
    for (uint32_t i = 0; i < strings; ++i) {
      const uint32_t id = Next(cursor);
      if (id >= objectCount_)
        Fail("string object " + std::to_string(id) + " of " + std::to_string(objectCount_));
      fx.objects[id].bytes = Data(cursor);
    }
    for (uint32_t i = 0; i < resources; ++i) Resource(fx, cursor);
    return fx;
  }

  // Five words (technique, index, element, state, usage), then a data block. With technique
  // kNoIndex, index is a parameter and element picks its sampler element; otherwise index is a
  // pass of that technique.
  void Resource(EffectBinary& fx, size_t& cursor) {
    const uint32_t technique = Next(cursor), index = Next(cursor), element = Next(cursor),
                   stateIndex = Next(cursor);
    const uint32_t usage = Next(cursor);
    State* state = nullptr;
    if (technique == kNoIndex) {
      if (index >= fx.parameters.size()) Fail("a resource names parameter " + std::to_string(index));
      Value& p = fx.parameters[index];
      const uint32_t e = element == kNoIndex ? 0 : element;
      if (!IsSampler(p.type) || e >= p.samplerStates.size() || stateIndex >= p.samplerStates[e].size())
        Fail("a resource names sampler state " + std::to_string(stateIndex) + " of parameter " + p.name);
      state = &p.samplerStates[e][stateIndex];
    } else {
      if (technique >= fx.techniques.size() || index >= fx.techniques[technique].passes.size() ||
          stateIndex >= fx.techniques[technique].passes[index].states.size())
        Fail("a resource names state " + std::to_string(stateIndex) + " of pass " + std::to_string(index) +
             " of technique " + std::to_string(technique));
      state = &fx.techniques[technique].passes[index].states[stateIndex];
    }
    std::vector<uint8_t> data = Data(cursor);
    auto tokens = [](std::span<const uint8_t> b) {
      std::vector<uint32_t> t(b.size() / 4);
      if (!t.empty()) std::memcpy(t.data(), b.data(), t.size() * 4);
      return t;
    };
    switch (usage) {
      case 0:
        if (IsShader(state->value.type)) {
          if (state->value.objects.empty()) Fail("a shader state without an object");
          // The id was checked against objectCount_ when the state value was read, and objects has
          // that many entries.
          fx.objects[state->value.objects.front()].bytes = std::move(data);
        } else if (IsNumeric(state->value.type) || state->value.type == ParameterType::String) {
          state->source = StateSource::Expression;
          state->expression = tokens(data);
        } else {
          Fail("an expression for a state of type " + std::string(TypeName(state->value.type)));
        }
        break;
      case 1: {
        state->source = StateSource::Parameter;
        state->reference = std::string(data.begin(), data.end());
        if (auto nul = state->reference.find('\0'); nul != std::string::npos) state->reference.resize(nul);
        break;
      }
      // Layout: a name size, the name, then expression tokens; 16 bytes with a size of 8 leave 4
      // bytes, one token.
      case 2: {
        if (data.size() < 4) Fail("an array selector without a name");
        uint32_t nameSize;
        std::memcpy(&nameSize, data.data(), 4);
        if (nameSize > data.size() - 4) Fail("an array selector's name runs past its block");
        state->source = StateSource::ArraySelector;
        state->reference.assign(reinterpret_cast<const char*>(data.data() + 4), nameSize);
        if (auto nul = state->reference.find('\0'); nul != std::string::npos) state->reference.resize(nul);
        // The check above keeps 4 + nameSize within the block.
        state->expression = tokens(std::span<const uint8_t>(data).subspan(4 + nameSize));
        break;
      }
      default:
        Fail("unknown resource usage " + std::to_string(usage));
    }
  }

 private:
  std::span<const uint8_t> base_;
  size_t budget_;
  uint32_t objectCount_ = 0;
};

// ---- writing ----

class Writer {
 public:
  // Single use: blob_, strings_, resources_ and filled_ only grow, and objectCount_ starts at the
  // existing object count so that new ids follow it.
  explicit Writer(const EffectBinary& fx) : fx_(fx), objectCount_(uint32_t(fx.objects.size())) {}

  // The data pass must run before the table is built, because every table word that holds an
  // offset comes from it, and StateValue queues resources and makes new objects along the way.
  std::vector<uint8_t> Bytes() {
    // Data first (names, typedefs, values), then the tables that point into it.
    struct ParamRef {
      uint32_t t, v;
      std::vector<std::pair<uint32_t, uint32_t>> annotations;
    };
    std::vector<ParamRef> params;
    for (const auto& p : fx_.parameters) {
      ParamRef r{Typedef(p), ValueOf(p), {}};
      for (const auto& a : p.annotations) r.annotations.emplace_back(Typedef(a), ValueOf(a));
      params.push_back(std::move(r));
    }
    struct StateRef {
      uint32_t op, index, t, v;
    };
    struct PassRef {
      uint32_t name;
      std::vector<std::pair<uint32_t, uint32_t>> annotations;
      std::vector<StateRef> states;
    };
    struct TechRef {
      uint32_t name;
      std::vector<std::pair<uint32_t, uint32_t>> annotations;
      std::vector<PassRef> passes;
    };
    std::vector<TechRef> techs;
    for (size_t ti = 0; ti < fx_.techniques.size(); ++ti) {
      const auto& t = fx_.techniques[ti];
      TechRef tr{String(t.name), {}, {}};
      for (const auto& a : t.annotations) tr.annotations.emplace_back(Typedef(a), ValueOf(a));
      for (size_t pi = 0; pi < t.passes.size(); ++pi) {
        const auto& p = t.passes[pi];
        PassRef pr{String(p.name), {}, {}};
        for (const auto& a : p.annotations) pr.annotations.emplace_back(Typedef(a), ValueOf(a));
        for (size_t si = 0; si < p.states.size(); ++si) {
          const State& s = p.states[si];
          pr.states.push_back({s.operation, s.index, Typedef(s.value),
                               StateValue(s, uint32_t(ti), uint32_t(pi), kNoIndex, uint32_t(si))});
        }
        tr.passes.push_back(std::move(pr));
      }
      techs.push_back(std::move(tr));
    }
    // Sampler states of parameters are written inside ValueOf; their resources were queued there too.
    const uint32_t start = uint32_t(blob_.size() * 4);
    std::vector<uint32_t> table;
    table.push_back(uint32_t(fx_.parameters.size()));
    table.push_back(uint32_t(fx_.techniques.size()));
    table.push_back(0);
    const size_t objectCountAt = table.size();
    table.push_back(0);
    for (const auto& r : params) {
      table.insert(table.end(), {r.t, r.v, 0u, uint32_t(r.annotations.size())});
      for (auto [t, v] : r.annotations) table.insert(table.end(), {t, v});
    }
    {
      size_t at = 4;
      for (size_t i = 0; i < params.size(); ++i) {
        // Each parameter record is 4 words plus 2 per annotation, starting after the four count
        // words; a first parameter with one annotation takes words 4 to 9, so the next record
        // starts at 10.
        table[at + 2] = fx_.parameters[i].flags;
        at += 4 + 2 * params[i].annotations.size();
      }
    }
    for (const auto& t : techs) {
      table.insert(table.end(), {t.name, uint32_t(t.annotations.size()), uint32_t(t.passes.size())});
      for (auto [a, b] : t.annotations) table.insert(table.end(), {a, b});
      for (const auto& p : t.passes) {
        table.insert(table.end(), {p.name, uint32_t(p.annotations.size()), uint32_t(p.states.size())});
        for (auto [a, b] : p.annotations) table.insert(table.end(), {a, b});
        for (const auto& s : p.states) table.insert(table.end(), {s.op, s.index, s.t, s.v});
      }
    }
    // Objects that no resource fills (strings, and bytes given directly) go in the string section.
    std::vector<uint32_t> strings;
    // Objects with bytes that no shader resource wrote go in the string section; empty objects are
    // written nowhere.
    for (uint32_t i = 0; i < fx_.objects.size(); ++i)
      if (!fx_.objects[i].bytes.empty() && !filled_.count(i)) strings.push_back(i);
    table.push_back(uint32_t(strings.size()));
    table.push_back(uint32_t(resources_.size()));
    for (uint32_t id : strings) {
      table.push_back(id);
      AppendData(table, fx_.objects[id].bytes);
    }
    for (const auto& r : resources_) {
      table.insert(table.end(), {r.technique, r.index, r.element, r.state, r.usage});
      AppendData(table, r.data);
    }
    // Written last, so that the count covers the objects NewObject added during the data pass.
    table[objectCountAt] = objectCount_;
    // Output is the 8-byte header, then the blob, then the table.
    std::vector<uint8_t> out(8 + (blob_.size() + table.size()) * 4);
    const uint32_t header[2] = {kEffectMagic, start};
    std::memcpy(out.data(), header, 8);
    if (!blob_.empty()) std::memcpy(out.data() + 8, blob_.data(), blob_.size() * 4);
    std::memcpy(out.data() + 8 + blob_.size() * 4, table.data(), table.size() * 4);
    return out;
  }

 private:
  struct ResourceOut {
    uint32_t technique, index, element, state, usage;
    std::vector<uint8_t> data;
  };

  // A size word, then the bytes zero-padded to whole words, as Loader::Data reads them: 5 bytes
  // take the size word plus 2 words.
  static void AppendData(std::vector<uint32_t>& out, const std::vector<uint8_t>& bytes) {
    out.push_back(uint32_t(bytes.size()));
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    out.insert(out.end(), words.begin(), words.end());
  }

  uint32_t Here() const { return uint32_t(blob_.size() * 4); }

  // Names are stored once each with a NUL after them; a repeated name returns the offset of its
  // first copy.
  uint32_t String(const std::string& s) {
    if (auto it = strings_.find(s); it != strings_.end()) return it->second;
    const uint32_t at = Here();
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(0);
    AppendData(blob_, bytes);
    strings_[s] = at;
    return at;
  }

  // Mirrors TypedefAt's order, vector columns first and struct members inline after their count.
  // Calling String appends names to blob_ while this runs.
  void TypedefWords(const Value& v, std::vector<uint32_t>& out) {
    out.push_back(uint32_t(v.type));
    out.push_back(uint32_t(v.cls));
    out.push_back(String(v.name));
    out.push_back(String(v.semantic));
    out.push_back(v.elements);
    switch (v.cls) {
      case ParameterClass::Vector:
        out.push_back(v.columns), out.push_back(v.rows);
        break;
      case ParameterClass::Struct:
        out.push_back(uint32_t(v.members.size()));
        for (const auto& m : v.members) TypedefWords(m, out);
        break;
      case ParameterClass::Object:
        break;
      default:
        out.push_back(v.rows), out.push_back(v.columns);
        break;
    }
  }

  uint32_t Typedef(const Value& v) {
    std::vector<uint32_t> words;
    TypedefWords(v, words);  // names are placed first
    // The offset is taken only after TypedefWords, because the names it wrote to blob_ come before
    // the typedef words.
    const uint32_t at = Here();
    blob_.insert(blob_.end(), words.begin(), words.end());
    return at;
  }

  // New ids follow every existing object; they have no bytes, so they show up in no section.
  uint32_t NewObject() { return objectCount_++; }

  // The words of a value; sampler states inside it are laid out first.
  void ValueWords(const Value& v, const Value& type, size_t& data, size_t& object, size_t& sampler,
                  std::vector<uint32_t>& out, uint32_t parameterIndex) {
    for (uint32_t e = 0; e < type.ElementCount(); ++e) {
      switch (type.cls) {
        case ParameterClass::Struct:
          for (const auto& m : type.members) ValueWords(v, m, data, object, sampler, out, parameterIndex);
          break;
        case ParameterClass::Object:
          if (IsSampler(type.type)) {
            const std::vector<State> none;
            const auto& states = sampler < v.samplerStates.size() ? v.samplerStates[sampler] : none;
            std::vector<uint32_t> words{uint32_t(states.size())};
            for (size_t si = 0; si < states.size(); ++si) {
              const State& s = states[si];
              // Only the sampler states of a sampler parameter can be named by a resource.
              const bool addressable =
                  parameterIndex < fx_.parameters.size() && IsSampler(fx_.parameters[parameterIndex].type);
              words.insert(words.end(), {s.operation, s.index, Typedef(s.value),
                                         StateValue(s, kNoIndex, parameterIndex, uint32_t(sampler),
                                                    uint32_t(si), addressable)});
            }
            out.insert(out.end(), words.begin(), words.end());
            ++sampler;
          } else {
            // A value that lists fewer objects than its type needs still gets a distinct id for
            // each slot.
            out.push_back(object < v.objects.size() ? v.objects[object] : NewObject());
            ++object;
          }
          break;
        default:
          for (uint32_t i = 0; i < type.rows * type.columns; ++i)
            out.push_back(data < v.data.size() ? v.data[data] : 0), ++data;
          break;
      }
    }
  }

  // A parameter is recognised by its address in fx_.parameters, so annotations and copies get no
  // parameter index.
  uint32_t ValueOf(const Value& v, uint32_t parameterIndex = kNoIndex) {
    if (parameterIndex == kNoIndex) {
      for (size_t i = 0; i < fx_.parameters.size(); ++i)
        if (&fx_.parameters[i] == &v) parameterIndex = uint32_t(i);
    }
    size_t data = 0, object = 0, sampler = 0;
    std::vector<uint32_t> words;
    ValueWords(v, v, data, object, sampler, words, parameterIndex);
    const uint32_t at = Here();
    blob_.insert(blob_.end(), words.begin(), words.end());
    return at;
  }

  uint32_t StateValue(const State& s, uint32_t technique, uint32_t index, uint32_t element,
                      uint32_t stateIndex, bool addressable = true) {
    // A copy, so a new object id can be added without changing the effect passed in.
    Value v = s.value;
    // Gives an object state that has no id one of its own, so the value written holds an id for
    // the resource or loader to use.
    if (v.cls == ParameterClass::Object && !IsSampler(v.type) && v.objects.empty())
      v.objects.push_back(NewObject());
    // This index skips the address search in ValueOf, which could not match a local copy anyway.
    const uint32_t at = ValueOf(v, kNoIndex - 1);
    if (!addressable) return at;
    // Technique states record the pass in index and leave the element out; parameter sampler
    // states record the parameter in index and the element.
    ResourceOut r{technique, index, technique == kNoIndex ? element : kNoIndex, stateIndex, 0, {}};
    auto bytesOf = [](const std::vector<uint32_t>& t) {
      std::vector<uint8_t> b(t.size() * 4);
      if (!t.empty()) std::memcpy(b.data(), t.data(), b.size());
      return b;
    };
    switch (s.source) {
      case StateSource::Constant:
        // Only shader constants need a resource: it carries the shader bytes, and marking the
        // object filled keeps it out of the string section. Other constants live in the value
        // words alone.
        if (IsShader(v.type) && !v.objects.empty() && v.objects[0] < fx_.objects.size()) {
          r.data = fx_.objects[v.objects[0]].bytes;
          filled_.insert(v.objects[0]);
          resources_.push_back(std::move(r));
        }
        break;
      case StateSource::Expression:
        r.data = bytesOf(s.expression);
        resources_.push_back(std::move(r));
        break;
      case StateSource::Parameter:
        r.usage = 1;
        r.data.assign(s.reference.begin(), s.reference.end());
        r.data.push_back(0);
        resources_.push_back(std::move(r));
        break;
      case StateSource::ArraySelector: {
        r.usage = 2;
        std::vector<uint8_t> name(s.reference.begin(), s.reference.end());
        name.push_back(0);
        while (name.size() % 4) name.push_back(0);
        const uint32_t size = uint32_t(name.size());
        r.data.resize(4);
        std::memcpy(r.data.data(), &size, 4);
        r.data.insert(r.data.end(), name.begin(), name.end());
        const auto expr = bytesOf(s.expression);
        r.data.insert(r.data.end(), expr.begin(), expr.end());
        resources_.push_back(std::move(r));
        break;
      }
    }
    return at;
  }

  const EffectBinary& fx_;
  std::vector<uint32_t> blob_;
  std::map<std::string, uint32_t> strings_;
  std::vector<ResourceOut> resources_;
  std::set<uint32_t> filled_;
  uint32_t objectCount_;
};

}  // namespace

// Size and magic are checked before any parsing. Only LoadError and bad_alloc become error text;
// any other exception reaches the caller.
LoadResult LoadEffect(std::span<const uint8_t> bytes) {
  LoadResult result;
  if (bytes.size() < 8) {
    result.error = "too short for an effect (" + std::to_string(bytes.size()) + " bytes)";
    return result;
  }
  if (bytes.size() > kMaxEffectBytes) {
    result.error = "larger than an effect may be (" + std::to_string(bytes.size()) + " bytes)";
    return result;
  }
  uint32_t header[2];
  std::memcpy(header, bytes.data(), 8);
  if (header[0] != kEffectMagic) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer,
                  "not a compiled effect (begins %08X, an fx_2_0 effect begins 01 09 FF FE)", header[0]);
    result.error = buffer;
    return result;
  }
  try {
    // The Loader sees only the bytes after the header, which is the base its offsets are counted
    // from.
    Loader loader(bytes.subspan(8));
    result.effect = loader.Effect(header[1]);
  } catch (const LoadError& e) {
    result.error = e.what();
  } catch (const std::bad_alloc&) {
    result.error = "the effect needs more memory than there is";
  }
  return result;
}

std::vector<uint8_t> WriteEffect(const EffectBinary& effect) {
  // A new Writer for each call, since its buffers build up over one run of Bytes.
  return Writer(effect).Bytes();
}

}  // namespace gk::gfx::fx
