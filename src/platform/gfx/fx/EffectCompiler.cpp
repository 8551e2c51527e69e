/*
 * Compiles effect source text into the binary an effect loader reads back. Tokenize turns the text
 * into tokens, with each asm { } block kept whole as one token, and the Compiler class walks those
 * tokens by recursive descent. As it goes it fills one EffectBinary with parameters, techniques
 * and the objects they point to, and CompileEffect passes the finished effect to WriteEffect.
 * Names are resolved at the point of use, so a state or expression can only name a parameter
 * declared earlier in the source. The first problem found is thrown as a CompileError with a
 * source line, and CompileEffect turns it into a "line N: ..." message.
 */
#include "platform/gfx/fx/EffectCompiler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/ExpressionWriter.h"
#include "platform/gfx/shader/ShaderTranslator.h"

namespace gk::gfx::fx {
namespace {

// Carries the source line of a failure so CompileEffect can prefix it to the message.
struct CompileError : std::runtime_error {
  CompileError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
  int line;
};

// Lowers ASCII letters through unsigned char, because std::tolower is undefined for negative char
// values. Keywords, types, state names and named values all go through this, which makes them
// case-insensitive.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

struct Token {
  // Asm tokens hold the raw text between an asm block's outer braces, for the shader assembler.
  // End is appended once after the last real token.
  enum Kind { End, Ident, Number, String, Punct, Asm } kind = End;
  std::string text;
  int line = 1;
};

// Lexes the whole source in advance and counts newlines so each token records the line it starts
// on. This includes newlines skipped inside block comments and asm blocks.
std::vector<Token> Tokenize(std::string_view src) {
  std::vector<Token> tokens;
  int line = 1;
  size_t i = 0;
  auto error = [&](const std::string& what) { throw CompileError(line, what); };
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      ++line, ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A line comment stops before its newline, so the next pass of the loop counts that newline.
    if (src.compare(i, 2, "//") == 0) {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    if (src.compare(i, 2, "/*") == 0) {
      const size_t end = src.find("*/", i + 2);
      if (end == std::string_view::npos) error("a comment is not closed");
      // Newlines inside the comment are added here because the scan jumps straight past them.
      line += int(std::count(src.begin() + i, src.begin() + end, '\n'));
      i = end + 2;
      continue;
    }
    Token t;
    t.line = line;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < src.size() && (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_')) ++j;
      t.kind = Token::Ident;
      t.text = std::string(src.substr(i, j - i));
      i = j;
      // "asm" is matched without case and must be followed, after optional whitespace, by a brace
      // block. Braces are counted so nested { } pairs stay inside the block. Depth reaches 1 at
      // the opening brace, and the block ends where it drops back to 0.
      if (Lower(t.text) == "asm") {
        size_t k = i;
        while (k < src.size() && std::isspace(static_cast<unsigned char>(src[k])))
          line += src[k] == '\n', ++k;
        if (k >= src.size() || src[k] != '{') error("asm wants a { block }");
        int depth = 0;
        size_t start = k + 1;
        for (; k < src.size(); ++k) {
          if (src[k] == '{') ++depth;
          if (src[k] == '}' && --depth == 0) break;
        }
        if (k >= src.size()) error("an asm block is not closed");
        t.kind = Token::Asm;
        t.text = std::string(src.substr(start, k - start));
        line += int(std::count(t.text.begin(), t.text.end(), '\n'));
        i = k + 1;
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < src.size() && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
      // Takes hex digits after 0x. Otherwise it takes digits and dots, an optional exponent with
      // sign and one f or h suffix. A leading '-' is never part of a number: it arrives as a Punct
      // and Number() applies it.
      size_t j = i;
      if (src.compare(i, 2, "0x") == 0 || src.compare(i, 2, "0X") == 0) {
        j += 2;
        while (j < src.size() && std::isxdigit(static_cast<unsigned char>(src[j]))) ++j;
      } else {
        while (j < src.size() && (std::isdigit(static_cast<unsigned char>(src[j])) || src[j] == '.')) ++j;
        if (j < src.size() && (src[j] == 'e' || src[j] == 'E')) {
          ++j;
          if (j < src.size() && (src[j] == '+' || src[j] == '-')) ++j;
          while (j < src.size() && std::isdigit(static_cast<unsigned char>(src[j]))) ++j;
        }
        if (j < src.size() && (src[j] == 'f' || src[j] == 'F' || src[j] == 'h' || src[j] == 'H')) ++j;
      }
      t.kind = Token::Number;
      t.text = std::string(src.substr(i, j - i));
      i = j;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < src.size() && src[j] != '"' && src[j] != '\n') ++j;
      if (j >= src.size() || src[j] != '"') error("a string is not closed");
      t.kind = Token::String;
      t.text = std::string(src.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      // Only these two-character operators are joined. Every other character, including '<' and
      // '-', becomes its own one-character Punct.
      static const char* kTwo[] = {"<=", ">=", "==", "!="};
      t.kind = Token::Punct;
      t.text = std::string(1, c);
      for (const char* two : kTwo)
        if (src.compare(i, 2, two) == 0) t.text = two;
      i += t.text.size();
    }
    tokens.push_back(std::move(t));
  }
  Token end;
  end.line = line;
  tokens.push_back(end);
  return tokens;
}

struct TypeInfo {
  ParameterClass cls;
  ParameterType type;
  uint32_t rows, columns;
};

// Maps a type keyword, compared without case, to its class and shape. Object types have no rows or
// columns. Numeric types are a base name plus an optional size: "float3" gives a 1x3 Vector and
// "float3x2" gives MatrixColumns with 3 rows and 2 columns. Any size outside 1..4, such as
// "float5", gives nullopt.
std::optional<TypeInfo> TypeFor(std::string_view word) {
  const std::string w = Lower(word);
  static const std::map<std::string, TypeInfo> kObjects = {
      {"string", {ParameterClass::Object, ParameterType::String, 0, 0}},
      {"texture", {ParameterClass::Object, ParameterType::Texture, 0, 0}},
      {"texture1d", {ParameterClass::Object, ParameterType::Texture1D, 0, 0}},
      {"texture2d", {ParameterClass::Object, ParameterType::Texture2D, 0, 0}},
      {"texture3d", {ParameterClass::Object, ParameterType::Texture3D, 0, 0}},
      {"texturecube", {ParameterClass::Object, ParameterType::TextureCube, 0, 0}},
      {"sampler", {ParameterClass::Object, ParameterType::Sampler, 0, 0}},
      {"sampler1d", {ParameterClass::Object, ParameterType::Sampler1D, 0, 0}},
      {"sampler2d", {ParameterClass::Object, ParameterType::Sampler2D, 0, 0}},
      {"sampler3d", {ParameterClass::Object, ParameterType::Sampler3D, 0, 0}},
      {"samplercube", {ParameterClass::Object, ParameterType::SamplerCube, 0, 0}},
      {"pixelshader", {ParameterClass::Object, ParameterType::PixelShader, 0, 0}},
      {"vertexshader", {ParameterClass::Object, ParameterType::VertexShader, 0, 0}},
  };
  if (auto it = kObjects.find(w); it != kObjects.end()) return it->second;
  struct Base {
    const char* name;
    ParameterType type;
  };
  // half and double are stored as Float, and dword as Int.
  static const Base kBases[] = {{"float", ParameterType::Float},  {"half", ParameterType::Float},
                                {"double", ParameterType::Float}, {"int", ParameterType::Int},
                                {"bool", ParameterType::Bool},    {"dword", ParameterType::Int}};
  for (const auto& b : kBases) {
    const size_t n = std::strlen(b.name);
    if (w.compare(0, n, b.name) != 0) continue;
    const std::string rest = w.substr(n);
    if (rest.empty()) return TypeInfo{ParameterClass::Scalar, b.type, 1, 1};
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
      return TypeInfo{ParameterClass::Vector, b.type, 1, uint32_t(rest[0] - '0')};
    if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' &&
        rest[2] <= '4')
      return TypeInfo{ParameterClass::MatrixColumns, b.type, uint32_t(rest[0] - '0'),
                      uint32_t(rest[2] - '0')};
  }
  return std::nullopt;
}

// Named values of states, by the state they belong to.
std::optional<uint32_t> NamedValue(std::string_view state, std::string_view word) {
  const std::string s = Lower(state), w = Lower(word);
  if (w == "true") return 1;
  if (w == "false") return 0;
  using Table = std::vector<std::pair<const char*, uint32_t>>;
  static const Table kBlend = {{"zero", 1},
                               {"one", 2},
                               {"srccolor", 3},
                               {"invsrccolor", 4},
                               {"srcalpha", 5},
                               {"invsrcalpha", 6},
                               {"destalpha", 7},
                               {"invdestalpha", 8},
                               {"destcolor", 9},
                               {"invdestcolor", 10},
                               {"srcalphasat", 11},
                               {"bothsrcalpha", 12},
                               {"bothinvsrcalpha", 13},
                               {"blendfactor", 14},
                               {"invblendfactor", 15}};
  static const Table kBlendOp = {{"add", 1}, {"subtract", 2}, {"revsubtract", 3}, {"min", 4}, {"max", 5}};
  static const Table kCull = {{"none", 1}, {"cw", 2}, {"ccw", 3}};
  static const Table kCmp = {{"never", 1},   {"less", 2},     {"equal", 3},        {"lessequal", 4},
                             {"greater", 5}, {"notequal", 6}, {"greaterequal", 7}, {"always", 8}};
  static const Table kFill = {{"point", 1}, {"wireframe", 2}, {"solid", 3}};
  static const Table kShade = {{"flat", 1}, {"gouraud", 2}, {"phong", 3}};
  static const Table kAddress = {{"wrap", 1}, {"mirror", 2}, {"clamp", 3}, {"border", 4}, {"mirroronce", 5}};
  static const Table kFilter = {{"none", 0}, {"point", 1}, {"linear", 2}, {"anisotropic", 3}};
  static const Table kStencil = {{"keep", 1},    {"zero", 2},   {"replace", 3}, {"incrsat", 4},
                                 {"decrsat", 5}, {"invert", 6}, {"incr", 7},    {"decr", 8}};
  static const Table kColorWrite = {{"red", 1}, {"green", 2}, {"blue", 4}, {"alpha", 8}};
  static const Table kTextureOp = {{"disable", 1},
                                   {"selectarg1", 2},
                                   {"selectarg2", 3},
                                   {"modulate", 4},
                                   {"modulate2x", 5},
                                   {"modulate4x", 6},
                                   {"add", 7},
                                   {"addsigned", 8},
                                   {"addsigned2x", 9},
                                   {"subtract", 10},
                                   {"addsmooth", 11},
                                   {"blenddiffusealpha", 12},
                                   {"blendtexturealpha", 13},
                                   {"blendfactoralpha", 14},
                                   {"blendcurrentalpha", 16},
                                   {"bumpenvmap", 22},
                                   {"bumpenvmapluminance", 23},
                                   {"dotproduct3", 24},
                                   {"multiplyadd", 25},
                                   {"lerp", 26}};
  static const Table kTextureArg = {{"diffuse", 0},  {"current", 1}, {"texture", 2}, {"tfactor", 3},
                                    {"specular", 4}, {"temp", 5},    {"constant", 6}};
  // Tables are chosen partly by substring. The "address" prefix covers every address state,
  // "stencilfail" also matches ccw_stencilfail, and any other state containing "arg" uses the
  // texture-argument table. The branches are tried in order, so the first one that matches wins.
  const Table* table = nullptr;
  if (s == "srcblend" || s == "destblend" || s == "srcblendalpha" || s == "destblendalpha")
    table = &kBlend;
  else if (s == "blendop" || s == "blendopalpha")
    table = &kBlendOp;
  else if (s == "cullmode")
    table = &kCull;
  else if (s == "zfunc" || s == "alphafunc" || s == "stencilfunc" || s == "ccw_stencilfunc")
    table = &kCmp;
  else if (s == "fillmode")
    table = &kFill;
  else if (s == "shademode")
    table = &kShade;
  else if (s.rfind("address", 0) == 0)
    table = &kAddress;
  else if (s == "magfilter" || s == "minfilter" || s == "mipfilter")
    table = &kFilter;
  else if (s.find("stencilfail") != std::string::npos || s.find("stencilzfail") != std::string::npos ||
           s.find("stencilpass") != std::string::npos)
    table = &kStencil;
  else if (s.rfind("colorwriteenable", 0) == 0)
    table = &kColorWrite;
  else if (s == "colorop" || s == "alphaop")
    table = &kTextureOp;
  else if (s.find("arg") != std::string::npos)
    table = &kTextureArg;
  if (!table) return std::nullopt;
  for (const auto& [name, value] : *table)
    if (w == name) return value;
  return std::nullopt;
}

// Copies the float's bit pattern into a word through memcpy instead of converting its value, so
// 1.0f is stored as its IEEE bits.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// One Compiler is built for one source and one Run, and Run moves the effect out of fx_. Parsing
// state lives in pos_ (the next token), depth_ (how deep Primary is nested) and fx_ (the effect
// built so far).
class Compiler {
 public:
  explicit Compiler(std::string_view source) : tokens_(Tokenize(source)) {}

  // At the top level, a technique keyword starts a technique, and every other token sequence must
  // be a parameter declaration. An effect with no technique is rejected.
  EffectBinary Run() {
    while (Peek().kind != Token::End) {
      const std::string w = Lower(Peek().text);
      if (Peek().kind == Token::Ident && (w == "technique" || w == "technique9" || w == "technique10"))
        Technique_();
      else
        Parameter_();
    }
    if (fx_.techniques.empty()) Error("the effect has no technique");
    return std::move(fx_);
  }

 private:
  // Reads past the end clamp to the final End token, and Take never moves past it. Lookahead
  // therefore stays in bounds, and a truncated source fails on an expected token instead of
  // running off the vector.
  const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
  Token Take() {
    Token t = Peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  // Reports the line of the token the parser is looking at when the problem is found.
  [[noreturn]] void Error(const std::string& what) const { throw CompileError(Peek().line, what); }
  bool IsPunct(const char* p, size_t ahead = 0) const {
    return Peek(ahead).kind == Token::Punct && Peek(ahead).text == p;
  }
  bool Accept(const char* p) {
    if (!IsPunct(p)) return false;
    Take();
    return true;
  }
  void Expect(const char* p) {
    if (!Accept(p)) Error(std::string("expected '") + p + "' before '" + Peek().text + "'");
  }
  std::string Identifier(const char* what) {
    if (Peek().kind != Token::Ident) Error(std::string("expected ") + what + " before '" + Peek().text + "'");
    return Take().text;
  }
  // Reads array sizes and state indices. strtoull with base 0 accepts decimal, 0x hex and
  // leading-0 octal, so "0x10" gives 16, and anything above 65535 is rejected.
  uint32_t Unsigned() {
    if (Peek().kind != Token::Number) Error("expected a number before '" + Peek().text + "'");
    const std::string text = Take().text;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 0);
    if (v > 65535) Error("the number " + text + " is too large here");
    return uint32_t(v);
  }
  // Each leading '-' flips the sign, so "--2" reads as 2. Hex text is read as an unsigned integer,
  // and everything else goes through strtod, which stops at an f or h suffix. true and false read
  // as 1 and 0.
  double Number() {
    bool negative = false;
    while (Accept("-")) negative = !negative;
    Accept("+");
    double v = 0.0;
    if (Peek().kind == Token::Number) {
      const std::string text = Take().text;
      v = text.size() > 2 && (text[1] == 'x' || text[1] == 'X')
              ? double(std::strtoull(text.c_str(), nullptr, 16))
              : std::strtod(text.c_str(), nullptr);
    } else if (Peek().kind == Token::Ident &&
               (Lower(Peek().text) == "true" || Lower(Peek().text) == "false")) {
      v = Lower(Take().text) == "true" ? 1.0 : 0.0;
    } else {
      Error("expected a number before '" + Peek().text + "'");
    }
    return negative ? -v : v;
  }
  // Flattens nested brace lists in order, so {{1,2},{3}} gives 1,2,3. A trailing comma before '}'
  // is allowed, and {} adds nothing.
  void Numbers(std::vector<double>& out) {
    if (Accept("{")) {
      if (!IsPunct("}")) {
        do Numbers(out);
        while (Accept(",") && !IsPunct("}"));
      }
      Expect("}");
    } else {
      out.push_back(Number());
    }
  }

  // Converts a parsed number to the stored word of its type. Int values between 2^31 and 2^32-1
  // keep their unsigned bits. Other Int values are clamped to the int32 range and truncated, so -1
  // gives 0xFFFFFFFF and 2.7 gives 2. Bool and any other type give 1 for nonzero and 0 for zero.
  static uint32_t Word(ParameterType type, double v) {
    switch (type) {
      case ParameterType::Float:
        return FloatBits(float(v));
      case ParameterType::Int:
        if (v > 2147483647.0 && v <= 4294967295.0) return uint32_t(v);  // a DWORD such as 0x80FF0000
        return uint32_t(int32_t(std::clamp(v, -2147483648.0, 2147483647.0)));
      default:
        return v != 0.0 ? 1u : 0u;
    }
  }

  // Appends an object and returns its index, which values keep in their objects list. The default
  // empty bytes give the object that a null shader refers to. The count is capped at 60000.
  uint32_t NewObject(std::vector<uint8_t> bytes = {}) {
    if (fx_.objects.size() >= 60000) Error("too many objects");
    fx_.objects.push_back({std::move(bytes)});
    return uint32_t(fx_.objects.size() - 1);
  }

  // Copies the assembler's 32-bit tokens into bytes in host order. An assembler error is reported
  // at the line of the asm token, not at the current token.
  std::vector<uint8_t> Assembled(const Token& asmToken) {
    const auto result = shader::Assemble(asmToken.text);
    if (!result.error.empty()) throw CompileError(asmToken.line, "asm: " + result.error);
    std::vector<uint8_t> bytes(result.tokens.size() * 4);
    if (!bytes.empty()) std::memcpy(bytes.data(), result.tokens.data(), bytes.size());
    return bytes;
  }

  // Parses an optional < type name = value; ... > list. Strings become new zero-terminated objects
  // and numbers go through Fill. Every other object type is rejected.
  std::vector<Value> Annotations() {
    std::vector<Value> list;
    if (!Accept("<")) return list;
    while (!Accept(">")) {
      if (Peek().kind == Token::End) Error("annotations are not closed");
      const std::string typeName = Identifier("an annotation type");
      const auto type = TypeFor(typeName);
      if (!type) Error("unknown type " + typeName);
      Value a;
      a.cls = type->cls, a.type = type->type, a.rows = type->rows, a.columns = type->columns;
      if (a.cls == ParameterClass::Object) a.rows = a.columns = 0;
      a.name = Identifier("an annotation name");
      Expect("=");
      if (a.type == ParameterType::String) {
        if (Peek().kind != Token::String) Error("annotation " + a.name + " wants a string");
        const std::string text = Take().text;
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        a.objects.push_back(NewObject(bytes));
      } else if (a.cls == ParameterClass::Object) {
        Error("annotation " + a.name + " cannot be a " + typeName);
      } else {
        std::vector<double> values;
        Numbers(values);
        Fill(a, values);
      }
      Expect(";");
      list.push_back(std::move(a));
    }
    return list;
  }

  // Numeric values given row by row, stored in the order of the value's class.
  void Fill(Value& v, const std::vector<double>& values) {
    const uint32_t per = v.rows * v.columns;
    const uint32_t total = per * v.ElementCount();
    if (values.size() > total)
      Error(v.name + " has " + std::to_string(values.size()) + " values for " + std::to_string(total));
    v.data.assign(total, Word(v.type, 0.0));
    for (uint32_t i = 0; i < values.size(); ++i) {
      const uint32_t e = i / per, k = i % per, r = k / v.columns, c = k % v.columns;
      const uint32_t at = v.cls == ParameterClass::MatrixColumns ? c * v.rows + r : k;
      v.data[e * per + at] = Word(v.type, values[i]);
    }
  }

  // The modifier loop skips storage words and stops at the first other identifier, which must be
  // the type name. row_major changes a matrix into MatrixRows, and shared sets the flag. The
  // duplicate-name check runs only after the whole declaration is parsed. So the parameter's own
  // sampler states cannot refer to it, because it is not yet in fx_.
  void Parameter_() {
    Value p;
    bool rowMajor = false;
    for (;;) {
      const std::string w = Lower(Peek().text);
      if (Peek().kind != Token::Ident) break;
      if (w == "shared")
        p.flags |= kParameterShared;
      else if (w == "row_major")
        rowMajor = true;
      else if (!(w == "uniform" || w == "static" || w == "const" || w == "extern" || w == "column_major"))
        break;
      Take();
    }
    const std::string typeName = Identifier("a type");
    const auto type = TypeFor(typeName);
    if (!type) Error("unknown type " + typeName);
    p.cls = type->cls, p.type = type->type, p.rows = type->rows, p.columns = type->columns;
    if (p.cls == ParameterClass::MatrixColumns && rowMajor) p.cls = ParameterClass::MatrixRows;
    if (p.cls == ParameterClass::Object) p.rows = p.columns = 0;
    p.name = Identifier("a parameter name");
    if (Accept("[")) {
      p.elements = Unsigned();
      if (p.elements == 0) Error(p.name + " has no elements");
      Expect("]");
    }
    if (Accept(":")) p.semantic = Identifier("a semantic");
    p.annotations = Annotations();
    const bool initialised = Accept("=");
    if (IsSampler(p.type)) {
      // Each element gets a sampler_state list even when there is no initialiser. An array's
      // initialiser must be a braced, comma-separated list with one sampler_state per element.
      for (uint32_t e = 0; e < p.ElementCount(); ++e) p.samplerStates.emplace_back();
      if (initialised) {
        if (p.elements) Expect("{");
        for (uint32_t e = 0; e < p.ElementCount(); ++e) {
          if (e) Expect(",");
          if (Lower(Identifier("sampler_state")) != "sampler_state")
            Error("a sampler's value is a sampler_state { }");
          Expect("{");
          while (!Accept("}")) p.samplerStates[e].push_back(StateAssignment(true));
        }
        if (p.elements) Expect("}");
      }
    } else if (p.cls == ParameterClass::Object) {
      // Every element ends up with its own object, empty when it has no initialiser. Without
      // braces only the first element can be given a value, because the loop breaks after it.
      std::vector<std::vector<uint8_t>> bytes(p.ElementCount());
      if (initialised) {
        const bool list = Accept("{");
        for (uint32_t e = 0; e < p.ElementCount(); ++e) {
          if (e) Expect(",");
          if (IsShader(p.type)) {
            if (Peek().kind == Token::Asm)
              bytes[e] = Assembled(Take());
            else if (Lower(Peek().text) == "null")
              Take();
            else
              Error(p.name + ": a shader is written as asm { }");
          } else if (p.type == ParameterType::String) {
            if (Peek().kind != Token::String) Error(p.name + " wants a string");
            const std::string text = Take().text;
            bytes[e].assign(text.begin(), text.end());
            bytes[e].push_back(0);
          } else {
            Error(p.name + " cannot have an initial value");
          }
          if (!list) break;
        }
        if (list) Expect("}");
      }
      for (auto& b : bytes) p.objects.push_back(NewObject(std::move(b)));
    } else {
      std::vector<double> values;
      if (initialised) Numbers(values);
      Fill(p, values);
    }
    Expect(";");
    if (fx_.FindParameter(p.name)) Error("a second parameter named " + p.name);
    fx_.parameters.push_back(std::move(p));
  }

  // The first token is the technique keyword already matched by Run. The technique and pass names
  // are optional. Each pass holds the state assignments up to its closing brace.
  void Technique_() {
    Take();
    Technique t;
    if (Peek().kind == Token::Ident) t.name = Take().text;
    t.annotations = Annotations();
    Expect("{");
    while (!Accept("}")) {
      if (Lower(Identifier("pass")) != "pass") Error("a technique holds passes");
      Pass pass;
      if (Peek().kind == Token::Ident) pass.name = Take().text;
      pass.annotations = Annotations();
      Expect("{");
      while (!Accept("}")) pass.states.push_back(StateAssignment(false));
      t.passes.push_back(std::move(pass));
    }
    fx_.techniques.push_back(std::move(t));
  }

  static Value Scalar(ParameterType type, uint32_t word) {
    Value v;
    v.cls = ParameterClass::Scalar, v.type = type;
    v.data = {word};
    return v;
  }
  static Value ObjectOf(ParameterType type) {
    Value v;
    v.cls = ParameterClass::Object, v.type = type, v.rows = v.columns = 0;
    return v;
  }

  // Records the line before reading the name, so an unknown state is reported where its name is.
  // Inside a sampler_state only sampler and texture states are allowed. An optional [n] sets the
  // stage or register index.
  State StateAssignment(bool inSampler) {
    const int line = Peek().line;
    const std::string name = Identifier("a state");
    const auto op = StateOperation(name);
    if (!op) throw CompileError(line, "unknown state " + name);
    const StateInfo& info = *StateInfoFor(*op);
    if (inSampler && info.cls != StateClass::SamplerState && info.cls != StateClass::Texture)
      throw CompileError(line, name + " is not a sampler state");
    State s;
    s.operation = *op;
    if (Accept("[")) {
      s.index = Unsigned();
      Expect("]");
    }
    Expect("=");
    const ParameterType objectType = info.cls == StateClass::VertexShader  ? ParameterType::VertexShader
                                     : info.cls == StateClass::PixelShader ? ParameterType::PixelShader
                                     : info.cls == StateClass::Texture     ? ParameterType::Texture
                                     : info.cls == StateClass::Sampler     ? ParameterType::Sampler
                                                                           : ParameterType::Void;
    // Shader, texture and sampler states take an object. An asm block gives a new shader object.
    // null gives an empty object, except for a sampler, which gets none. A reference is written as
    // <name> or (name). Only the parenthesised shader form can add [expr], which picks an element
    // of an array parameter of the same shader type at run time.
    if (objectType != ParameterType::Void) {
      s.value = ObjectOf(objectType);
      if (Peek().kind == Token::Asm) {
        if (!IsShader(objectType)) Error(name + " cannot be a shader");
        s.value.objects.push_back(NewObject(Assembled(Take())));
      } else if (Peek().kind == Token::Ident && Lower(Peek().text) == "null") {
        Take();
        if (!IsSampler(objectType)) s.value.objects.push_back(NewObject());
      } else {
        const bool angle = Accept("<");
        if (!angle) Expect("(");
        const std::string ref = Identifier("a parameter");
        const Value* p = fx_.FindParameter(ref);
        if (!p) Error("no parameter named " + ref);
        if (!angle && IsShader(objectType) && Accept("[")) {
          if (!p->elements || p->type != objectType)
            Error(ref + " is not an array of " + std::string(TypeName(objectType)) + "s");
          s.source = StateSource::ArraySelector;
          s.expression = Expression(ExpressionNode_(), fx_, [&](const std::string& w) { Error(w); });
          Expect("]");
        } else {
          s.source = StateSource::Parameter;
        }
        s.reference = ref;
        Expect(angle ? ">" : ")");
      }
      Expect(";");
      return s;
    }
    // A numeric <name> reference takes the parameter's type and leaves the value 0, to be read
    // from the parameter.
    if (Accept("<")) {
      const std::string ref = Identifier("a parameter");
      const Value* p = fx_.FindParameter(ref);
      if (!p || !IsNumeric(p->type)) Error(ref + " is not a numeric parameter");
      s.value = Scalar(p->type, 0);
      s.source = StateSource::Parameter;
      s.reference = ref;
      Expect(">");
    } else if (IsPunct("(")) {
      Take();
      ExprNode e = ExpressionNode_();
      Expect(")");
      // A parenthesised expression that Fold reduces to a constant is stored as a Float. Otherwise
      // it is compiled into preshader tokens and the value waits for evaluation.
      if (auto constant = Fold(e)) {
        s.value = Scalar(ParameterType::Float, FloatBits(float(*constant)));
      } else {
        s.value = Scalar(ParameterType::Float, 0);
        s.source = StateSource::Expression;
        s.expression = Expression(e, fx_, [&](const std::string& w) { Error(w); });
      }
    } else if (IsPunct("{")) {
      std::vector<double> values;
      Numbers(values);
      Value v;
      v.type = ParameterType::Float;
      const uint32_t n = uint32_t(values.size());
      if (n == 0) Error(name + " has no values");
      // Brace values are always Float. Up to 4 values give a scalar or vector. More values become
      // an array of float4, so 6 values give 2 elements, and Fill pads the last two words with
      // 0.0.
      if (n == 1)
        v.cls = ParameterClass::Scalar;
      else if (n <= 4)
        v.cls = ParameterClass::Vector, v.columns = n;
      else
        v.cls = ParameterClass::Vector, v.columns = 4, v.elements = (n + 3) / 4;
      Fill(v, values);
      s.value = std::move(v);
    } else if (Peek().kind == Token::Ident && !NamedValue(name, Peek().text) &&
               fx_.FindParameter(Peek().text)) {
      const std::string ref = Take().text;
      s.value = Scalar(fx_.FindParameter(ref)->type, 0);
      s.source = StateSource::Parameter;
      s.reference = ref;
    } else if (Peek().kind == Token::Ident && Lower(Peek().text) != "true" && Lower(Peek().text) != "false") {
      const std::string word = Take().text;
      const auto named = NamedValue(name, word);
      if (!named) Error("'" + word + "' is not a value of " + name);
      s.value = Scalar(ParameterType::Int, *named);
    } else {
      // Looks past any signs to the number's token to choose the type. true or false gives Bool. A
      // dot, an exponent or an f suffix gives Float, so "2.0" is Float and "2" is Int. Hex is
      // excluded first, so the F in "0xFF" does not make it Float.
      size_t sign = 0;
      while (IsPunct("-", sign) || IsPunct("+", sign)) ++sign;
      const Token& number = Peek(sign);
      const bool isBool = number.kind == Token::Ident;
      const bool isFloat = number.kind == Token::Number &&
                           number.text.find_first_of(".eEfF") != std::string::npos &&
                           number.text.rfind("0x", 0) != 0 && number.text.rfind("0X", 0) != 0;
      const double v = Number();
      const ParameterType t = isBool    ? ParameterType::Bool
                              : isFloat ? ParameterType::Float
                                        : ParameterType::Int;
      s.value = Scalar(t, Word(t, v));
    }
    Expect(";");
    return s;
  }

  // Operators from loosest to tightest binding: one optional comparison, then left-associative +
  // and -, then * and /, then unary signs. For example a - b - c parses as (a - b) - c.
  ExprNode ExpressionNode_() { return Comparison(); }
  ExprNode Comparison() {
    ExprNode left = Sum();
    for (const char* op : {"<", ">", "<=", ">="}) {
      if (IsPunct(op)) {
        Take();
        return ExprNode::Op(op, {std::move(left), Sum()});
      }
    }
    return left;
  }
  ExprNode Sum() {
    ExprNode left = Product();
    while (IsPunct("+") || IsPunct("-")) {
      const std::string op = Take().text;
      left = ExprNode::Op(op, {std::move(left), Product()});
    }
    return left;
  }
  ExprNode Product() {
    ExprNode left = Unary();
    while (IsPunct("*") || IsPunct("/")) {
      const std::string op = Take().text;
      left = ExprNode::Op(op, {std::move(left), Unary()});
    }
    return left;
  }
  ExprNode Unary() {
    if (Accept("-")) return ExprNode::Op("neg", {Unary()});
    if (Accept("+")) return Unary();
    return Primary();
  }
  ExprNode Primary() {
    // Each parenthesis and each function argument passes through here, so this counter limits how
    // deeply they nest. The Leave guard decrements the counter on every exit, including when an
    // error is thrown.
    if (++depth_ > 64) Error("the expression nests too deeply");
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{depth_};
    if (Accept("(")) {
      ExprNode e = ExpressionNode_();
      Expect(")");
      return e;
    }
    if (Peek().kind == Token::Number) return ExprNode::Literal(Number());
    const std::string word = Identifier("a value");
    const std::string w = Lower(word);
    if (w == "true" || w == "false") return ExprNode::Literal(w == "true" ? 1.0 : 0.0);
    // Function names are lowercased, and the name and argument count must be accepted by
    // ExprNode::IsFunction.
    if (Accept("(")) {
      std::vector<ExprNode> args;
      if (!IsPunct(")")) {
        do args.push_back(ExpressionNode_());
        while (Accept(","));
      }
      Expect(")");
      if (!ExprNode::IsFunction(w, args.size()))
        Error("unknown function " + word + " of " + std::to_string(args.size()) + " arguments");
      return ExprNode::Op(w, std::move(args));
    }
    const Value* p = fx_.FindParameter(word);
    // Only an earlier numeric parameter that is not an array can appear in an expression.
    if (!p || !IsNumeric(p->type) || p->elements) Error(word + " is not a number parameter");
    return ExprNode::Parameter(word);
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
  EffectBinary fx_;
};

}  // namespace

// Only CompileError is turned into a message. In that case bytes is left as it was
// default-constructed and error holds "line N: " plus the reason.
CompileResult CompileEffect(std::string_view source) {
  CompileResult result;
  try {
    Compiler compiler(source);
    result.bytes = WriteEffect(compiler.Run());
  } catch (const CompileError& e) {
    result.error = "line " + std::to_string(e.line) + ": " + e.what();
  }
  return result;
}

}  // namespace gk::gfx::fx
