// glimmerkit-tool effect: compiled Direct3D 9 effects (fx_2_0) for authors and tests. info lists what an
// effect holds, constants what a pass hands its shaders, render draws a pass over a frame, compile makes an
// effect from an effect file whose shaders are written in assembly.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Commands.h"
#include "EffectRender.h"
#include "document/DocumentError.h"
#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/EffectCompiler.h"
#include "platform/gfx/fx/EffectInstance.h"
#include "platform/resources/DocumentSource.h"
#include "platform/resources/FileIo.h"
#include "scene/SceneDocument.h"

namespace gk::tool {

namespace {

using nlohmann::ordered_json;
using namespace gk::gfx::fx;

// Printed after every usage error and, together with kHelp, for --help.
const char* kUsage =
    "usage: glimmerkit-tool effect info FILE [--key NAME:STAMP] [--json]\n"
    "       glimmerkit-tool effect constants FILE [--key NAME:STAMP] --technique T [--pass N] [--set "
    "NAME=V,...]... [--json]\n"
    "       glimmerkit-tool effect render FILE [--key NAME:STAMP] --technique T [--set NAME=V,...]...\n"
    "                       [--texture NAME=PICTURE]... [--size WxH] --out PNG [--json]\n"
    "       glimmerkit-tool effect compile FILE.fx -o FILE.fxo\n";

const char* kHelp =
    "\nFILE is a compiled effect (fx_2_0, beginning 01 09 FF FE), an effect file (.fx, compiled first), or "
    "a\n"
    "show with --key naming one of its resources, e.g. --key common_res.dll:77.\n\n"
    "  info        parameters (class, type, size, semantic, annotations, values), techniques, passes and\n"
    "              every state with its value, parameter or expression\n"
    "  constants   the constant registers each shader of a pass gets once its states and expressions have\n"
    "              run, the shaders it selects and the textures its samplers read\n"
    "  render      the pass drawn over a full-frame quad, parameters set with --set and textures with\n"
    "              --texture, into a PNG (default size 256x256)\n"
    "  compile     an effect file (parameters, sampler_state, techniques, passes, states, asm { } shaders,\n"
    "              expressions in parentheses) to a compiled effect\n\n"
    "  --set NAME=V,...   values of a number parameter (a matrix row by row); may be repeated\n"
    "  --json             print JSON instead of text\n"
    "Exit status: 0 done, 1 the effect could not be read or run, 2 usage error.\n";

// Every option any subcommand takes, filled by Effect's loop before dispatch. A subcommand ignores
// the options it does not use, and the size defaults to 256x256 as the help says.
struct Options {
  std::string command, file, key, technique, out;
  uint32_t pass = 0;
  bool json = false;
  uint32_t width = 256, height = 256;
  std::vector<std::pair<std::string, std::vector<float>>> sets;
  std::vector<std::pair<std::string, std::string>> textures;
};

// Exit code 2, with the reason followed by the usage text.
int UsageError(const std::string& why) {
  std::fprintf(stderr, "glimmerkit-tool effect: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Exit code 1, with the reason only.
int Failure(const std::string& why) {
  std::fprintf(stderr, "glimmerkit-tool effect: %s\n", why.c_str());
  return 1;
}

// Splits on commas and parses each item with strtof, which must use up the whole item. "1,2.5,-3"
// gives {1, 2.5, -3}; an empty item, as in "1,,2", "1," or "", or trailing text as in "2x", gives
// nullopt.
std::optional<std::vector<float>> ParseFloats(const std::string& text) {
  std::vector<float> values;
  size_t at = 0;
  // at can equal the size after a trailing comma, so that empty last item is still examined and
  // rejected.
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    char* end = nullptr;
    const float v = std::strtof(item.c_str(), &end);
    if (item.empty() || *end != '\0') return std::nullopt;
    values.push_back(v);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return values;
}

// The effect's bytes: the file itself, an effect file compiled, or a show's resource.
std::optional<std::vector<uint8_t>> EffectBytes(const Options& o, std::string* error) {
  if (!o.key.empty()) {
    // The last colon splits the key, so a name may itself contain colons: "common_res.dll:77"
    // gives name "common_res.dll" and stamp 77. A leading colon leaves no name.
    const size_t colon = o.key.rfind(':');
    if (colon == std::string::npos || colon == 0) {
      *error = "--key wants NAME:STAMP, e.g. common_res.dll:77";
      return std::nullopt;
    }
    char* end = nullptr;
    const long long stamp = std::strtoll(o.key.c_str() + colon + 1, &end, 10);
    // strtoll on an empty stamp leaves end at the terminating NUL, so the empty case is tested
    // separately.
    if (*end != '\0' || colon + 1 == o.key.size()) {
      *error = "the stamp of --key " + o.key + " is not a number";
      return std::nullopt;
    }
    auto source = resources::ReadDocument(o.file);
    if (!source) {
      *error = source.Error();
      return std::nullopt;
    }
    try {
      SceneDocument doc = LoadSceneDocument(source->bytes);
      ResourceKey key{FromUtf8(o.key.substr(0, colon)), int64_t(stamp)};
      const auto* records = doc.resources ? doc.resources->FindRecords(key) : nullptr;
      // Of the records under the key, only the last one's bytes are used.
      if (!records || records->empty() || records->back().data.empty()) {
        *error = o.file + " holds no bytes under " + o.key;
        return std::nullopt;
      }
      return records->back().data;
    } catch (const std::exception& e) {
      *error = o.file + ": " + e.what();
      return std::nullopt;
    }
  }
  auto bytes = resources::ReadWholeFile(o.file);
  if (!bytes) {
    *error = bytes.Error();
    return std::nullopt;
  }
  // A compiled effect is recognised by its four leading bytes, whatever the file name. Other
  // content is compiled only when the name ends in ".fx"; anything else is returned unchanged.
  const bool compiled = bytes->size() >= 4 && std::memcmp(bytes->data(), "\x01\x09\xFF\xFE", 4) == 0;
  if (!compiled && o.file.size() > 3 && o.file.compare(o.file.size() - 3, 3, ".fx") == 0) {
    auto result =
        CompileEffect(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!result.error.empty()) {
      *error = o.file + ":" + result.error.substr(5);  // "line N: ..." as "FILE:N: ..."
      return std::nullopt;
    }
    return result.bytes;
  }
  return *bytes;
}

// Parses the bytes from EffectBytes into an EffectBinary; a load error is prefixed with the file
// and, for a show, the key.
std::optional<EffectBinary> Load(const Options& o, std::string* error) {
  auto bytes = EffectBytes(o, error);
  if (!bytes) return std::nullopt;
  auto loaded = LoadEffect(*bytes);
  if (!loaded.effect) {
    *error = (o.key.empty() ? o.file : o.file + " " + o.key) + ": " + loaded.error;
    return std::nullopt;
  }
  return std::move(loaded.effect);
}

// Nine significant digits, so a float prints back to the same value: 0.1f gives 0.100000001.
std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

// Each 32-bit word is read by the value's type: its bits as a float, as a signed int, or, for any
// other type, as true when nonzero.
ordered_json Numbers(const Value& v) {
  ordered_json list = ordered_json::array();
  for (uint32_t w : v.data) {
    if (v.type == ParameterType::Float) {
      float f;
      std::memcpy(&f, &w, 4);
      list.push_back(f);
    } else if (v.type == ParameterType::Int) {
      list.push_back(int32_t(w));
    } else {
      list.push_back(w != 0);
    }
  }
  return list;
}

// The first token holds the version: its high half picks vs or ps, and the next two bytes give
// major and minor. 0xFFFF0200 gives "ps_2_0" and 0xFFFE0101 gives "vs_1_1". No tokens give "none",
// and an unknown high half gives "?".
std::string ShaderName(std::span<const uint32_t> tokens) {
  if (tokens.empty()) return "none";
  const uint32_t v = tokens[0];
  const char* kind = (v & 0xFFFF0000u) == 0xFFFE0000u ? "vs" : (v & 0xFFFF0000u) == 0xFFFF0000u ? "ps" : "?";
  return std::string(kind) + "_" + std::to_string((v >> 8) & 0xFF) + "_" + std::to_string(v & 0xFF);
}

// Declared ahead because ValueJson and StateJson call each other, through sampler states and
// constant state values.
ordered_json StateJson(const EffectBinary& fx, const State& s);

// Builds the JSON that Info prints or dumps. It recurses into members, annotations and sampler
// states, and lists object ids with the string or shader each holds.
ordered_json ValueJson(const EffectBinary& fx, const Value& v) {
  ordered_json j;
  j["name"] = v.name;
  j["class"] = ClassName(v.cls);
  j["type"] = TypeName(v.type);
  // rows and columns are written only for non-object classes; PrintValue uses their presence to
  // decide whether to print class and shape.
  if (v.cls != ParameterClass::Object) j["rows"] = v.rows, j["columns"] = v.columns;
  j["elements"] = v.elements;
  if (!v.semantic.empty()) j["semantic"] = v.semantic;
  if (v.flags & kParameterShared) j["shared"] = true;
  if (!v.members.empty()) {
    j["members"] = ordered_json::array();
    for (const auto& m : v.members) j["members"].push_back(ValueJson(fx, m));
  }
  if (!v.data.empty()) j["values"] = Numbers(v);
  if (!v.objects.empty()) {
    ordered_json objects = ordered_json::array();
    for (uint32_t id : v.objects) {
      ordered_json o;
      o["object"] = id;
      if (v.type == ParameterType::String) o["string"] = fx.StringObject(id);
      // For a shader object, the version from its first token and its byte size are recorded.
      if (IsShader(v.type)) {
        const auto tokens = fx.ShaderTokens(id);
        o["shader"] = ShaderName(tokens);
        o["bytes"] = fx.objects[id].bytes.size();
      }
      objects.push_back(o);
    }
    j["objects"] = objects;
  }
  if (!v.samplerStates.empty()) {
    j["sampler_states"] = ordered_json::array();
    for (const auto& states : v.samplerStates) {
      ordered_json list = ordered_json::array();
      for (const auto& s : states) list.push_back(StateJson(fx, s));
      j["sampler_states"].push_back(list);
    }
  }
  if (!v.annotations.empty()) {
    j["annotations"] = ordered_json::array();
    for (const auto& a : v.annotations) j["annotations"].push_back(ValueJson(fx, a));
  }
  return j;
}

// Names the state's operation through StateInfoFor and says where its value comes from. A constant
// is written in full, a parameter by its reference, and an expression as a disassembly with the
// parameters it reads.
ordered_json StateJson(const EffectBinary& fx, const State& s) {
  ordered_json j;
  j["state"] = StateInfoFor(s.operation)->name;
  j["index"] = s.index;
  static const char* kSources[] = {"constant", "parameter", "expression", "array_selector"};
  j["source"] = kSources[uint32_t(s.source)];
  if (!s.reference.empty()) j["parameter"] = s.reference;
  if (s.source == StateSource::Constant) {
    Value v = s.value;
    // The value is written with an empty name; the state is named by "state".
    v.name.clear();
    j["value"] = ValueJson(fx, v);
  }
  if (!s.expression.empty()) {
    std::string why;
    // An expression that cannot be read as a preshader is kept as expression_error, so the rest of
    // the listing still prints.
    if (auto p = Preshader::FromExpression(s.expression, &why)) {
      j["expression"] = p->Disassemble();
      ordered_json inputs = ordered_json::array();
      for (const auto& c : p->Inputs()) inputs.push_back(c.name);
      j["inputs"] = inputs;
    } else {
      j["expression_error"] = why;
    }
  }
  return j;
}

ordered_json EffectJson(const EffectBinary& fx) {
  ordered_json j;
  j["parameters"] = ordered_json::array();
  for (const auto& p : fx.parameters) j["parameters"].push_back(ValueJson(fx, p));
  j["techniques"] = ordered_json::array();
  for (const auto& t : fx.techniques) {
    ordered_json tj;
    tj["name"] = t.name;
    tj["annotations"] = ordered_json::array();
    for (const auto& a : t.annotations) tj["annotations"].push_back(ValueJson(fx, a));
    tj["passes"] = ordered_json::array();
    for (const auto& p : t.passes) {
      ordered_json pj;
      pj["name"] = p.name;
      pj["annotations"] = ordered_json::array();
      for (const auto& a : p.annotations) pj["annotations"].push_back(ValueJson(fx, a));
      pj["states"] = ordered_json::array();
      for (const auto& s : p.states) pj["states"].push_back(StateJson(fx, s));
      tj["passes"].push_back(pj);
    }
    j["techniques"].push_back(tj);
  }
  // Only the count of objects is given here; each object appears where a parameter refers to it.
  j["objects"] = fx.objects.size();
  return j;
}

// Text that follows a parameter or constant: numbers as " = {1, 0.5}", with floats through Number
// and others as JSON, then each string quoted or each shader with its object id and size.
std::string ValueText(const ordered_json& v) {
  std::string s;
  if (v.contains("values")) {
    s += " = {";
    bool first = true;
    for (const auto& n : v["values"]) {
      s += (first ? "" : ", ") + (n.is_number_float() ? Number(n.get<double>()) : n.dump());
      first = false;
    }
    s += "}";
  }
  if (v.contains("objects"))
    for (const auto& o : v["objects"]) {
      if (o.contains("string"))
        s += " = \"" + o["string"].get<std::string>() + "\"";
      else if (o.contains("shader"))
        s += " = " + o["shader"].get<std::string>() + " (object " + o["object"].dump() + ", " +
             o["bytes"].dump() + " bytes)";
    }
  return s;
}

void PrintState(const ordered_json& s, const std::string& indent) {
  std::string line = indent + s["state"].get<std::string>();
  // A nonzero index is shown in brackets after the state name; index 0 is left out.
  if (s["index"].get<uint32_t>()) line += "[" + s["index"].dump() + "]";
  const std::string source = s["source"];
  if (source == "constant")
    line += ValueText(s["value"]);
  else if (source == "parameter")
    line += " = <" + s["parameter"].get<std::string>() + ">";
  else if (source == "array_selector")
    line += " = " + s["parameter"].get<std::string>() + "[expression]";
  else
    line += " = expression";
  std::printf("%s\n", line.c_str());
  // The disassembly is printed line by line, four spaces deeper than the state; a last line
  // without a newline is still printed.
  if (s.contains("expression")) {
    std::string text = s["expression"];
    size_t at = 0;
    while (at < text.size()) {
      const size_t nl = text.find('\n', at);
      std::printf("%s    %s\n", indent.c_str(), text.substr(at, nl - at).c_str());
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
  }
  if (s.contains("expression_error"))
    std::printf("%s    (unreadable: %s)\n", indent.c_str(), s["expression_error"].get<std::string>().c_str());
}

// One line per value: the label, type, class and shape if present, name, a nonzero element count
// in brackets, the semantic after " : ", "(shared)", then ValueText. Its annotations and sampler
// states follow, two spaces deeper.
void PrintValue(const ordered_json& v, const std::string& indent, const std::string& what) {
  std::string line = indent + what + v["type"].get<std::string>();
  if (v.contains("rows"))
    line += " " + v["class"].get<std::string>() + " " + v["rows"].dump() + "x" + v["columns"].dump();
  line += " " + v["name"].get<std::string>();
  if (v["elements"].get<uint32_t>()) line += "[" + v["elements"].dump() + "]";
  if (v.contains("semantic")) line += " : " + v["semantic"].get<std::string>();
  if (v.contains("shared")) line += " (shared)";
  line += ValueText(v);
  std::printf("%s\n", line.c_str());
  if (v.contains("annotations"))
    for (const auto& a : v["annotations"]) PrintValue(a, indent + "  ", "annotation ");
  if (v.contains("sampler_states"))
    for (const auto& list : v["sampler_states"])
      for (const auto& s : list) PrintState(s, indent + "  ");
}

// The text listing is printed from the same JSON that --json dumps, so both forms show the same
// data.
int Info(const Options& o) {
  std::string error;
  auto fx = Load(o, &error);
  if (!fx) return Failure(error);
  const ordered_json j = EffectJson(*fx);
  if (o.json) {
    std::printf("%s\n", j.dump(2).c_str());
    return 0;
  }
  std::printf("effect: %zu parameters, %zu techniques, %zu objects\n", fx->parameters.size(),
              fx->techniques.size(), fx->objects.size());
  for (const auto& p : j["parameters"]) PrintValue(p, "", "parameter ");
  for (const auto& t : j["techniques"]) {
    std::printf("technique %s\n", t["name"].get<std::string>().c_str());
    for (const auto& a : t["annotations"]) PrintValue(a, "  ", "annotation ");
    for (const auto& p : t["passes"]) {
      std::printf("  pass %s\n", p["name"].get<std::string>().c_str());
      for (const auto& a : p["annotations"]) PrintValue(a, "    ", "annotation ");
      for (const auto& s : p["states"]) PrintState(s, "    ");
    }
  }
  return 0;
}

// Loads the effect, makes an instance, then applies each --set in command-line order. The first
// name SetFloats refuses stops with an error.
std::optional<EffectInstance> Instance(const Options& o, std::string* error) {
  auto fx = Load(o, error);
  if (!fx) return std::nullopt;
  auto instance = EffectInstance::Make(std::move(*fx), error);
  if (!instance) return std::nullopt;
  for (const auto& [name, values] : o.sets) {
    if (!instance->SetFloats(name, values)) {
      *error = "the effect has no number parameter " + name;
      return std::nullopt;
    }
  }
  return instance;
}

// Registers are grouped in fours, and a group of all zeros is left out, so floats[8..11] appear as
// "c2" only when one of them is nonzero. Bool registers are listed only when true.
ordered_json RegistersJson(const Registers& r) {
  ordered_json j;
  ordered_json floats = ordered_json::object(), ints = ordered_json::object(), bools = ordered_json::object();
  for (size_t i = 0; i + 3 < r.floats.size(); i += 4) {
    if (!r.floats[i] && !r.floats[i + 1] && !r.floats[i + 2] && !r.floats[i + 3]) continue;
    floats["c" + std::to_string(i / 4)] = {r.floats[i], r.floats[i + 1], r.floats[i + 2], r.floats[i + 3]};
  }
  for (size_t i = 0; i + 3 < r.ints.size(); i += 4) {
    if (!r.ints[i] && !r.ints[i + 1] && !r.ints[i + 2] && !r.ints[i + 3]) continue;
    ints["i" + std::to_string(i / 4)] = {r.ints[i], r.ints[i + 1], r.ints[i + 2], r.ints[i + 3]};
  }
  for (size_t i = 0; i < r.bools.size(); ++i)
    if (r.bools[i]) bools["b" + std::to_string(i)] = true;
  j["float"] = floats;
  j["int"] = ints;
  j["bool"] = bools;
  return j;
}

// Evaluates the chosen technique and pass, then gathers both shaders' registers and constant
// tables, the render states and the samplers into JSON. It prints that JSON or a text form read
// back from it.
int Constants(const Options& o) {
  std::string error;
  auto instance = Instance(o, &error);
  if (!instance) return Failure(error);
  const Technique* t = instance->Binary().FindTechnique(o.technique);
  if (!t) return Failure("the effect has no technique \"" + o.technique + "\"");
  auto setup = instance->Evaluate(*t, o.pass, &error);
  if (!setup) return Failure(error);
  ordered_json j;
  j["technique"] = t->name;
  j["pass"] = o.pass;
  // pixel 0 stands for the vertex shader and 1 for the pixel shader; a pass without one gets null.
  for (int pixel = 0; pixel < 2; ++pixel) {
    const auto& shader = pixel ? setup->pixelShader : setup->vertexShader;
    const char* name = pixel ? "pixel_shader" : "vertex_shader";
    if (!shader) {
      j[name] = nullptr;
      continue;
    }
    ordered_json sj;
    sj["object"] = shader->object;
    sj["version"] = ShaderName(shader->tokens);
    sj["registers"] = RegistersJson(shader->registers);
    ordered_json bindings = ordered_json::array();
    for (const auto& c : shader->constants) {
      static const char* kSets[] = {"bool", "int4", "float4", "sampler"};
      bindings.push_back(
          {{"name", c.name}, {"set", kSets[uint32_t(c.set)]}, {"index", c.index}, {"count", c.count}});
    }
    sj["constant_table"] = bindings;
    j[name] = sj;
  }
  ordered_json states = ordered_json::array();
  // Each render state is written as a [state, value] pair of numbers.
  for (const auto& [state, value] : setup->renderStates) states.push_back({state, value});
  j["render_states"] = states;
  ordered_json samplers = ordered_json::array();
  for (const auto& s : setup->samplers) {
    // Each sampler keeps its unit, sampler name and texture name, with its sampler states as
    // pairs.
    ordered_json sj{{"unit", s.unit}, {"sampler", s.sampler}, {"texture", s.texture}};
    ordered_json list = ordered_json::array();
    for (const auto& [state, value] : s.states) list.push_back({state, value});
    sj["states"] = list;
    samplers.push_back(sj);
  }
  j["samplers"] = samplers;
  if (o.json) {
    std::printf("%s\n", j.dump(2).c_str());
    return 0;
  }
  // The text form reads the shaders back from the JSON built above.
  std::printf("technique %s, pass %u\n", t->name.c_str(), o.pass);
  for (int pixel = 0; pixel < 2; ++pixel) {
    const char* name = pixel ? "pixel_shader" : "vertex_shader";
    const auto& sj = j[name];
    if (sj.is_null()) {
      std::printf("%s: none\n", pixel ? "pixel shader" : "vertex shader");
      continue;
    }
    std::printf("%s: %s (object %s)\n", pixel ? "pixel shader" : "vertex shader",
                sj["version"].get<std::string>().c_str(), sj["object"].dump().c_str());
    for (const auto& c : sj["constant_table"])
      std::printf("  binds %s: %s %s x %s\n", c["name"].get<std::string>().c_str(),
                  c["set"].get<std::string>().c_str(), c["index"].dump().c_str(), c["count"].dump().c_str());
    // ordered_json keeps insertion order, so registers print from the lowest up, as they were
    // added.
    for (const auto& [reg, v] : sj["registers"]["float"].items())
      std::printf("  %s = (%s, %s, %s, %s)\n", reg.c_str(), Number(v[0].get<double>()).c_str(),
                  Number(v[1].get<double>()).c_str(), Number(v[2].get<double>()).c_str(),
                  Number(v[3].get<double>()).c_str());
    for (const auto& [reg, v] : sj["registers"]["int"].items())
      std::printf("  %s = (%s, %s, %s, %s)\n", reg.c_str(), v[0].dump().c_str(), v[1].dump().c_str(),
                  v[2].dump().c_str(), v[3].dump().c_str());
    for (const auto& [reg, v] : sj["registers"]["bool"].items()) std::printf("  %s = true\n", reg.c_str());
  }
  for (const auto& s : setup->renderStates) std::printf("render state %u = %u\n", s.first, s.second);
  for (const auto& s : setup->samplers) {
    std::printf("sampler %u: %s reads %s\n", s.unit, s.sampler.empty() ? "(no sampler)" : s.sampler.c_str(),
                s.texture.empty() ? "no texture" : s.texture.c_str());
    for (const auto& [state, value] : s.states) std::printf("  sampler state %u = %u\n", state, value);
  }
  return 0;
}

// Compiles an effect file and writes the result through AtomicFile with mode 0644, committing only
// after the whole write succeeded.
int Compile(const Options& o) {
  if (o.out.empty()) return UsageError("compile wants -o FILE.fxo");
  auto text = resources::ReadWholeFile(o.file);
  if (!text) return Failure(text.Error());
  auto result = CompileEffect(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (!result.error.empty()) return Failure(o.file + ":" + result.error.substr(5));
  auto file = resources::AtomicFile::Create(o.out, 0644);
  if (!file) return Failure(file.Error());
  if (auto s = file->Write(result.bytes); !s) return Failure(s.Error());
  if (auto s = file->Commit(); !s) return Failure(s.Error());
  return 0;
}

// Hands the raw effect bytes, parameter sets, textures and size to RenderEffect; with --json a
// short summary of the output follows.
int Render(const Options& o) {
  if (o.out.empty()) return UsageError("render wants --out PNG");
  std::string error;
  auto bytes = EffectBytes(o, &error);
  if (!bytes) return Failure(error);
  EffectRenderRequest request;
  request.bytes = std::move(*bytes);
  request.technique = o.technique;
  request.sets = o.sets;
  request.textures = o.textures;
  request.width = o.width;
  request.height = o.height;
  request.out = o.out;
  if (!RenderEffect(request, &error)) return Failure(error);
  if (o.json)
    std::printf("%s\n",
                ordered_json{{"out", o.out}, {"width", o.width}, {"height", o.height}}.dump(2).c_str());
  return 0;
}

}  // namespace

int Effect(int argc, char** argv) {
  // Help is recognised only as the first argument; anywhere else it is an unknown option.
  if (argc >= 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  // The subcommand and FILE are positional and come first; every later argument is an option.
  if (argc < 2) return UsageError("effect wants a command and a FILE");
  Options o;
  o.command = argv[0];
  o.file = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value and moves i past it; with none left it returns nullopt.
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)what;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (a == "--json") {
      o.json = true;
      continue;
    }
    // An unknown option is refused before any value is taken, so the argument after it is never
    // consumed.
    if (a != "--key" && a != "--technique" && a != "--pass" && a != "--set" && a != "--texture" &&
        a != "--size" && a != "--out" && a != "-o")
      return UsageError("unknown option '" + a + "'");
    if (!(v = value(a.c_str()))) return UsageError(a + " wants a value");
    if (a == "--key")
      o.key = *v;
    else if (a == "--technique")
      o.technique = *v;
    else if (a == "--out" || a == "-o")
      o.out = *v;
    else if (a == "--pass") {
      char* end = nullptr;
      const unsigned long n = std::strtoul(v->c_str(), &end, 10);
      // The pass must be a whole decimal number up to 1000: "2" is accepted, while "", "2a" and
      // "1001" are not.
      if (v->empty() || *end || n > 1000) return UsageError("--pass wants a pass number");
      o.pass = uint32_t(n);
    } else if (a == "--size") {
      unsigned w = 0, h = 0;
      char x = 0, extra = 0;
      // sscanf must match exactly three items. "320x240" fills w, x and h; "320x240p" also fills
      // extra and is refused, as are a zero side or a side over 8192.
      if (std::sscanf(v->c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || x != 'x' || !w || !h || w > 8192 ||
          h > 8192)
        return UsageError("--size wants WxH, e.g. 320x240");
      o.width = w, o.height = h;
    } else {
      // --set and --texture share the NAME=VALUE split at the first '='; an empty name is refused.
      const size_t eq = v->find('=');
      if (eq == std::string::npos || eq == 0) return UsageError(a + " wants NAME=VALUE");
      const std::string name = v->substr(0, eq), rest = v->substr(eq + 1);
      // Texture values are kept as text, while --set values must parse as numbers.
      if (a == "--texture") {
        o.textures.emplace_back(name, rest);
      } else {
        auto floats = ParseFloats(rest);
        if (!floats) return UsageError("--set " + name + " wants numbers separated by commas");
        o.sets.emplace_back(name, *floats);
      }
    }
  }
  // All options are read before the subcommand is checked, so a bad option is reported even with
  // an unknown subcommand. info and compile need no technique.
  if (o.command == "info") return Info(o);
  if (o.command == "compile") return Compile(o);
  if (o.command != "constants" && o.command != "render")
    return UsageError("unknown effect command '" + o.command + "'");
  if (o.technique.empty()) return UsageError(o.command + " wants --technique T");
  return o.command == "constants" ? Constants(o) : Render(o);
}

}  // namespace gk::tool
