// Compiled effects: the loader on effects made by the effect-file compiler and on bytes made by hand, the
// effect's pass setup, and hostile bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/EffectCompiler.h"
#include "platform/gfx/fx/EffectInstance.h"
#include "platform/gfx/fx/Preshader.h"

namespace gk::gfx::fx {
namespace {

// Copies a float's four bytes into a word without converting, so expected values can be compared
// with parameter data, which is held as raw 32-bit words; for example, Fade's default is the
// pattern of 0.5f.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// The inverse of Bits: reads a float back out of a word, as the FogStart state below is carried in
// an integer render-state value.
float Float(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Failures here are EXPECTs rather than ASSERTs, so the calling test goes on; a load that gives no
// effect yields a default EffectBinary.
EffectBinary Compile(const char* source) {
  const CompileResult compiled = CompileEffect(source);
  EXPECT_EQ(compiled.error, "");
  LoadResult loaded = LoadEffect(compiled.bytes);
  EXPECT_EQ(loaded.error, "");
  return loaded.effect ? std::move(*loaded.effect) : EffectBinary{};
}

// Shared by the loader tests. A value in angle brackets names a parameter, while one in
// parentheses becomes an expression evaluated per pass. Main's first pass holds eleven states, and
// MainFX's single unnamed pass holds one.
const char* kEffect = R"fx(
// every kind of parameter
shared float Fade : OPACITY < string UIName = "Fade"; float UIMax = 2.5; > = 0.5;
int Mode = 2;
bool Flag = true;
float3 Tint = {0.25, 0.5, 1};
float2 Offsets[2] = {{1, 2}, {3, 4}};
row_major float2x3 Rows = {1, 2, 3, 4, 5, 6};
float2x3 Columns = {1, 2, 3, 4, 5, 6};
string Title = "waves";
texture Background;
sampler2D BackgroundSampler = sampler_state {
  Texture = <Background>;
  AddressU = Clamp;
  AddressV = Mirror;
  MinFilter = Linear;
  MipMapLodBias = -0.5;
};

technique Main < string Note = "first"; > {
  pass P0 {
    AlphaBlendEnable = true;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    CullMode = None;
    AlphaRef = (Fade * 255);
    ZEnable = (Fade < 0.25);
    FogColor = {1, 0.5, 0, 1};
    FogStart = 0.75;
    TextureFactor = 0x80FF0000;
    Sampler[1] = (BackgroundSampler);
    AddressW[1] = Wrap;
  }
  pass P1 { ZWriteEnable = <Flag>; }
}
technique MainFX { pass { AlphaRef = (saturate(Fade + Fade) * 100 - min(Fade, 0.1) * 10); } }
)fx";

TEST(EffectLoader, ReadsEveryKindOfParameterAnEffectFileWrites) {
  const EffectBinary fx = Compile(kEffect);
  // One parameter for each top-level declaration in kEffect; the sampler and the texture count
  // separately.
  ASSERT_EQ(fx.parameters.size(), 10u);

  const Value& fade = *fx.FindParameter("Fade");
  EXPECT_EQ(fade.cls, ParameterClass::Scalar);
  EXPECT_EQ(fade.type, ParameterType::Float);
  EXPECT_EQ(fade.semantic, "OPACITY");
  EXPECT_EQ(fade.flags & kParameterShared, kParameterShared);
  EXPECT_EQ(fade.data, std::vector<uint32_t>{Bits(0.5f)});
  ASSERT_EQ(fade.annotations.size(), 2u);
  EXPECT_EQ(fade.annotations[0].name, "UIName");
  // The string annotation keeps its text in an object reached by index, whereas the float
  // annotation below keeps its value inline in data.
  EXPECT_EQ(fx.StringObject(fade.annotations[0].objects.at(0)), "Fade");
  EXPECT_EQ(fade.annotations[1].data, std::vector<uint32_t>{Bits(2.5f)});

  EXPECT_EQ(fx.FindParameter("Mode")->data, std::vector<uint32_t>{2});
  EXPECT_EQ(fx.FindParameter("Flag")->type, ParameterType::Bool);
  const Value& tint = *fx.FindParameter("Tint");
  EXPECT_EQ(tint.cls, ParameterClass::Vector);
  // A float3 is one row of three columns.
  EXPECT_EQ(tint.rows, 1u);
  EXPECT_EQ(tint.columns, 3u);
  const Value& offsets = *fx.FindParameter("Offsets");
  EXPECT_EQ(offsets.elements, 2u);
  // The two float2 elements are flattened into four words in declaration order.
  EXPECT_EQ(offsets.data, (std::vector<uint32_t>{Bits(1), Bits(2), Bits(3), Bits(4)}));
  // Matrices keep their values in the order of their class.
  const Value& rows = *fx.FindParameter("Rows");
  EXPECT_EQ(rows.cls, ParameterClass::MatrixRows);
  EXPECT_EQ(rows.data, (std::vector<uint32_t>{Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6)}));
  const Value& columns = *fx.FindParameter("Columns");
  EXPECT_EQ(columns.cls, ParameterClass::MatrixColumns);
  // The initializer fills rows (1, 2, 3) and (4, 5, 6); column order walks down each column,
  // giving 1, 4 then 2, 5 then 3, 6.
  EXPECT_EQ(columns.data, (std::vector<uint32_t>{Bits(1), Bits(4), Bits(2), Bits(5), Bits(3), Bits(6)}));
  EXPECT_EQ(fx.StringObject(fx.FindParameter("Title")->objects.at(0)), "waves");
  EXPECT_EQ(fx.FindParameter("Background")->type, ParameterType::Texture);

  const Value& sampler = *fx.FindParameter("BackgroundSampler");
  ASSERT_EQ(sampler.samplerStates.size(), 1u);
  const auto& states = sampler.samplerStates[0];
  // Texture, AddressU, AddressV, MinFilter and MipMapLodBias, in source order.
  ASSERT_EQ(states.size(), 5u);
  EXPECT_EQ(StateInfoFor(states[0].operation)->cls, StateClass::Texture);
  EXPECT_EQ(states[0].source, StateSource::Parameter);
  EXPECT_EQ(states[0].reference, "Background");
  EXPECT_EQ(states[1].value.data, std::vector<uint32_t>{3});  // clamp
  EXPECT_EQ(states[2].value.data, std::vector<uint32_t>{2});  // mirror

  ASSERT_EQ(fx.techniques.size(), 2u);
  EXPECT_EQ(fx.techniques[0].name, "Main");
  EXPECT_EQ(fx.techniques[0].annotations.at(0).name, "Note");
  ASSERT_EQ(fx.techniques[0].passes.size(), 2u);
  EXPECT_EQ(fx.techniques[0].passes[0].name, "P0");
  const auto& pass = fx.techniques[0].passes[0].states;
  // Counted from kEffect: AlphaBlendEnable through AddressW[1], eleven assignments in all.
  ASSERT_EQ(pass.size(), 11u);
  EXPECT_EQ(StateInfoFor(pass[0].operation)->name, "AlphaBlendEnable");
  // pass[4] is AlphaRef = (Fade * 255); the parentheses make it an expression state.
  EXPECT_EQ(pass[4].source, StateSource::Expression);
  // pass[9] is Sampler[1]; the bracketed number is kept as the state's index.
  EXPECT_EQ(pass[9].index, 1u);
}

TEST(EffectLoader, WritesBackTheBytesItRead) {
  const CompileResult compiled = CompileEffect(kEffect);
  ASSERT_EQ(compiled.error, "");
  LoadResult loaded = LoadEffect(compiled.bytes);
  ASSERT_TRUE(loaded.effect) << loaded.error;
  // Byte equality shows that the loader keeps everything the writer needs, so bytes patched after
  // loading can be rewritten and loaded again.
  EXPECT_EQ(WriteEffect(*loaded.effect), compiled.bytes);
}

TEST(EffectLoader, APassSetupRunsItsStatesAndExpressions) {
  std::string error;
  auto fx = EffectInstance::Make(Compile(kEffect), &error);
  ASSERT_TRUE(fx) << error;
  auto setup = fx->Evaluate(fx->Binary().techniques[0], 0, &error);
  ASSERT_TRUE(setup) << error;
  // Captures setup by reference, so after setup is reassigned it reads the new result; -1 marks a
  // state that is absent and equals no expected value.
  auto state = [&](uint32_t rs) -> int64_t {
    for (const auto& [s, v] : setup->renderStates)
      if (s == rs) return v;
    return -1;
  };
  EXPECT_EQ(state(27), 1);    // alpha blending on
  EXPECT_EQ(state(19), 5);    // source alpha
  EXPECT_EQ(state(20), 6);    // inverse source alpha
  EXPECT_EQ(state(22), 1);    // no culling
  EXPECT_EQ(state(24), 127);  // 0.5 * 255, as an integer
  EXPECT_EQ(state(7), 0);     // 0.5 < 0.25 is false
  // FogColor's four floats packed into one ARGB word: alpha 1 gives FF, red 1 gives FF, green 0.5
  // gives 80 and blue 0 gives 00.
  EXPECT_EQ(state(34), int64_t(0xFFFF8000));
  // FogStart is passed on as the bit pattern of the float, not as a converted integer.
  EXPECT_EQ(Float(uint32_t(state(36))), 0.75f);
  EXPECT_EQ(state(60), int64_t(0x80FF0000));
  ASSERT_EQ(setup->samplers.size(), 1u);
  const SamplerSetup& sampler = setup->samplers[0];
  // Sampler[1] puts the sampler on unit 1, and the pass's AddressW[1] joins that same unit's
  // states.
  EXPECT_EQ(sampler.unit, 1u);
  EXPECT_EQ(sampler.sampler, "BackgroundSampler");
  EXPECT_EQ(sampler.texture, "Background");
  // The sampler's own states in source order, without Texture (which is carried in
  // sampler.texture), and then the pass's AddressW[1] = Wrap last; the lod bias stays as float
  // bits.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {1, 3}, {2, 2}, {6, 2}, {8, Bits(-0.5f)}, {3, 1}};
  EXPECT_EQ(sampler.states, expected);

  // New values reach the expressions and the states that name parameters.
  const float fade = 0.1f;
  ASSERT_TRUE(fx->SetFloats("Fade", {&fade, 1}));
  const float off = 0.0f;
  // Flag is a bool, yet it is set through floats, and the call succeeds.
  ASSERT_TRUE(fx->SetFloats("Flag", {&off, 1}));
  setup = fx->Evaluate(fx->Binary().techniques[0], 0, &error);
  // 0.1 * 255 = 25.5 becomes 25, just as 127.5 became 127 above: the fraction is dropped.
  EXPECT_EQ(state(24), 25);
  // 0.1 < 0.25 is now true.
  EXPECT_EQ(state(7), 1);
  auto second = fx->Evaluate(fx->Binary().techniques[0], 1, &error);
  ASSERT_TRUE(second);
  // P1 holds only ZWriteEnable = <Flag>, so its one pair carries Flag's new value, 0.
  EXPECT_EQ(second->renderStates, (std::vector<std::pair<uint32_t, uint32_t>>{{14, 0}}));
  // saturate(0.2) * 100 - min(0.1, 0.1) * 10 = 19
  auto fxPass = fx->Evaluate(fx->Binary().techniques[1], 0, &error);
  ASSERT_TRUE(fxPass);
  EXPECT_EQ(fxPass->renderStates.at(0).second, 19u);
  // MainFX has a single pass, so asking for pass 1 gives no setup.
  EXPECT_FALSE(fx->Evaluate(fx->Binary().techniques[1], 1, &error));
}

TEST(EffectLoader, MatricesReachRegistersAsTheShaderReadsThem) {
  const EffectBinary fx =
      Compile("row_major float2x3 R = {1,2,3,4,5,6}; float2x3 C = {1,2,3,4,5,6}; technique T { pass {} }");
  // R and C store their six words in different orders, yet both fill the registers alike: the
  // placement follows the constant's class, not the parameter's.
  for (const char* name : {"R", "C"}) {
    const Value& p = *fx.FindParameter(name);
    // Starting at register 2 with two registers, each row of the 2 x 3 takes one register with a
    // zero fourth lane, and registers 0 and 1 stay zero.
    Constant byRows{name, RegisterSet::Float4, 2, 2, ParameterClass::MatrixRows, 2, 3, 1};
    Registers regs;
    PlaceConstant(p, byRows, regs);
    EXPECT_EQ(regs.floats, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6, 0})) << name;
    // From register 0 with three registers, each column takes one register: (1, 4), (2, 5) and (3,
    // 6).
    Constant byColumns{name, RegisterSet::Float4, 0, 3, ParameterClass::MatrixColumns, 2, 3, 1};
    Registers cols;
    PlaceConstant(p, byColumns, cols);
    EXPECT_EQ(cols.floats, (std::vector<float>{1, 4, 0, 0, 2, 5, 0, 0, 3, 6, 0, 0})) << name;
  }
}

// A struct parameter (an array of two lights: a float3 colour, a row-major float2x2 and a float each)
// reaches the registers its constant names member by member, each member from a register of its own.
TEST(EffectLoader, StructMembersReachRegistersOneAfterAnother) {
  // Gives a member its shape only; the values live in the struct parameter's own data.
  auto member = [](const char* name, ParameterClass cls, uint32_t rows, uint32_t columns) {
    Value v;
    v.name = name;
    v.cls = cls;
    v.rows = rows;
    v.columns = columns;
    return v;
  };
  Value light;
  light.name = "Lights";
  light.cls = ParameterClass::Struct;
  light.elements = 2;
  light.members = {member("Color", ParameterClass::Vector, 1, 3),
                   member("Turn", ParameterClass::MatrixRows, 2, 2),
                   member("Power", ParameterClass::Scalar, 1, 1)};
  // Each element takes 3 + 4 + 1 = 8 words and there are two elements, so the data is the sixteen
  // floats 1 to 16.
  for (int i = 1; i <= 16; ++i) {
    const float f = float(i);
    uint32_t w;
    std::memcpy(&w, &f, 4);
    light.data.push_back(w);
  }
  // Guards that layout: 8 words per element times 2 elements is 16.
  ASSERT_EQ(light.ElementWords() * light.ElementCount(), light.data.size());
  struct Case {
    uint32_t count;  // the registers the constant table gives the struct
    std::vector<float> expected;
  };
  // One element over four registers: Color (1, 2, 3) padded, Turn's rows (4, 5) and (6, 7) one
  // register each, and Power 8 alone.
  const std::vector<float> first = {1, 2, 3, 0, 4, 5, 0, 0, 6, 7, 0, 0, 8, 0, 0, 0};
  std::vector<float> both = first;
  for (float f : {9, 10, 11, 0, 12, 13, 0, 0, 14, 15, 0, 0, 16, 0, 0, 0}) both.push_back(f);
  // The register count truncates the placement: 8 holds both elements, 4 only the first, and 2
  // stops after Color and Turn's first row.
  for (const Case& c : {Case{8, both}, Case{4, first}, Case{2, {1, 2, 3, 0, 4, 5, 0, 0}}}) {
    // The constant starts at register 1, which is why four untouched zeros come first.
    Constant constant{"Lights", RegisterSet::Float4, 1, c.count, ParameterClass::Struct, 1, 1, 2};
    Registers regs;
    PlaceConstant(light, constant, regs);
    std::vector<float> expected(4, 0.0f);  // register 0 untouched
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(regs.floats, expected) << c.count;
  }
}

// An effect laid out word by word: one float4 parameter with a default and one technique with one pass
// whose state is a constant, then no objects.
std::vector<uint8_t> HandMadeEffect() {
  // The second word is a placeholder that is filled in once the data blocks are written; offsets
  // count from just after these two header words.
  std::vector<uint32_t> w = {0xFEFF0901, 0};
  // Writes the length including the terminator, then the characters padded to whole zeroed words,
  // and returns the string's offset; "Colour" takes 7 bytes in two words, and "" takes one zero
  // word.
  auto name = [&](const char* s) {
    const uint32_t at = uint32_t((w.size() - 2) * 4);
    const uint32_t n = uint32_t(std::strlen(s) + 1);
    w.push_back(n);
    std::vector<uint32_t> words((n + 3) / 4, 0);
    std::memcpy(words.data(), s, n - 1);
    w.insert(w.end(), words.begin(), words.end());
    return at;
  };
  const uint32_t colour = name("Colour"), empty = name(""), main = name("Main"), pass = name("P");
  const uint32_t typedefAt = uint32_t((w.size() - 2) * 4);
  w.insert(w.end(),
           {3, 1, colour, empty, 0, 4, 1});  // float, vector, name, semantic, elements, columns, rows
  const uint32_t valueAt = uint32_t((w.size() - 2) * 4);
  w.insert(w.end(), {Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(0.4f)});
  const uint32_t stateTypeAt = uint32_t((w.size() - 2) * 4);
  w.insert(w.end(), {2, 0, empty, empty, 0, 1, 1});  // int scalar
  const uint32_t stateValueAt = uint32_t((w.size() - 2) * 4);
  w.push_back(3);
  // Patches the header with the offset of the tables that follow, which is the current end of the
  // data blocks.
  w[1] = uint32_t((w.size() - 2) * 4);
  w.insert(w.end(), {1, 1, 0, 0});                       // parameters, techniques, -, objects
  w.insert(w.end(), {typedefAt, valueAt, 0, 0});         // the parameter
  w.insert(w.end(), {main, 0, 1, pass, 0, 1});           // technique, its pass
  w.insert(w.end(), {8, 0, stateTypeAt, stateValueAt});  // CullMode = 3
  w.insert(w.end(), {0, 0});                             // no strings, no resources
  std::vector<uint8_t> bytes(w.size() * 4);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  return bytes;
}

// An expression in the layout the Direct3D effect compiler writes, laid out by hand with forms our own
// writer never uses: the constant table after the code, a comment block we do not read (PRSI), a
// conditional move and an eight-input swizzled dot product.
TEST(EffectLoader, RunsAnExpressionInTheLayoutOfTheDirect3DCompiler) {
  // Packs four characters with the first in the lowest byte.
  auto fourcc = [](const char* c) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
  };
  std::vector<uint32_t> tokens = {0x46580200};  // the expression's version token
  // Each block opens with a word holding the payload size plus one (for the code word) in its high
  // half and 0xFFFE in its low half, followed by the four-character code and the payload.
  auto comment = [&](const char* code, const std::vector<uint32_t>& payload) {
    tokens.push_back(uint32_t(payload.size() + 1) << 16 | 0xFFFE);
    tokens.push_back(fourcc(code));
    tokens.insert(tokens.end(), payload.begin(), payload.end());
  };
  // A count, then each literal as a double in two words: 0.5 is literal 0 and 3.0 is literal 1.
  std::vector<uint32_t> literals = {2};
  for (double d : {0.5, 3.0}) {
    uint32_t w[2];
    std::memcpy(w, &d, 8);
    literals.insert(literals.end(), {w[0], w[1]});
  }
  comment("CLIT", literals);
  // operand: no index, table (1 literal, 2 constant, 4 result, 7 temporary), component offset
  auto op = [](uint32_t table, uint32_t offset) { return std::vector<uint32_t>{0, table, offset}; };
  // The code block starts with its instruction count.
  std::vector<uint32_t> code = {2};
  auto instruction = [&](uint32_t opcode, const std::vector<std::vector<uint32_t>>& inputs,
                         const std::vector<uint32_t>& out) {
    // The opcode goes in the high bits and the component count, here 1, in the low bits; the input
    // count follows.
    code.push_back(opcode << 20 | 1);
    code.push_back(uint32_t(inputs.size()));
    for (const auto& in : inputs) code.insert(code.end(), in.begin(), in.end());
    code.insert(code.end(), out.begin(), out.end());
  };
  instruction(0x301, {op(2, 0), op(1, 0), op(1, 1)}, op(7, 0));  // r0.x = Fade ? 0.5 : 3
  // o0.x = r0.x * 0.5 + 3 * 0.5 + 0.5 * 3 + 0.5 * 3
  instruction(0x70f, {op(7, 0), op(1, 1), op(1, 0), op(1, 0), op(1, 0), op(1, 0), op(1, 1), op(1, 1)},
              op(4, 0));
  comment("FXLC", code);
  comment("PRSI", {0, 1, 0, 1, 0, 0, 0});
  // The constant table: header, one entry (Fade, float register 0, one register), its type, its name.
  std::vector<uint32_t> ctab = {28, 0, 0xFFFF0200, 1, 28, 0, 0};
  ctab.insert(ctab.end(), {64, 2, 1, 48, 0});                 // name at 64; float4 set, register 0; one
  ctab.insert(ctab.end(), {0 | 3 << 16, 1 | 1 << 16, 0, 0});  // scalar float, 1 x 1, no elements
  ctab.push_back(fourcc("Fade"));
  ctab.push_back(0);
  comment("CTAB", ctab);
  // The end token closes the expression after its last block.
  tokens.push_back(0x0000FFFF);

  std::string error;
  const auto preshader = Preshader::FromExpression(tokens, &error);
  ASSERT_TRUE(preshader) << error;
  // The inputs come from the constant table, which here lies after the code.
  ASSERT_EQ(preshader->Inputs().size(), 1u);
  EXPECT_EQ(preshader->Inputs()[0].name, "Fade");
  Value fade;
  fade.name = "Fade";
  // Fade 1 picks 0.5, giving 0.25 + 1.5 + 1.5 + 1.5 = 4.75; Fade 0 picks 3, giving 1.5 + 1.5 + 1.5
  // + 1.5 = 6.
  for (const auto& [value, expected] : {std::pair{1.0f, 4.75f}, std::pair{0.0f, 6.0f}}) {
    fade.data = {Bits(value)};
    const auto out =
        preshader->Evaluate([&](std::string_view n) { return n == "Fade" ? &fade : nullptr; }, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0], expected) << value;
  }
}

TEST(EffectLoader, ReadsBytesLaidOutByHand) {
  LoadResult loaded = LoadEffect(HandMadeEffect());
  ASSERT_TRUE(loaded.effect) << loaded.error;
  const Value& colour = loaded.effect->parameters.at(0);
  EXPECT_EQ(colour.name, "Colour");
  EXPECT_EQ(colour.cls, ParameterClass::Vector);
  EXPECT_EQ(colour.rows, 1u);  // a vector's typedef gives columns first
  EXPECT_EQ(colour.columns, 4u);
  // The default's four floats.
  EXPECT_EQ(colour.data.size(), 4u);
  const State& cull = loaded.effect->techniques.at(0).passes.at(0).states.at(0);
  EXPECT_EQ(StateInfoFor(cull.operation)->name, "CullMode");
  // The state's value is the int scalar written after its typedef.
  EXPECT_EQ(cull.value.data, std::vector<uint32_t>{3});
}

TEST(EffectLoader, HostileBytesGiveAReasonNeverACrash) {
  const CompileResult compiled = CompileEffect(kEffect);
  ASSERT_EQ(compiled.error, "");
  const std::vector<uint8_t>& good = compiled.bytes;
  // Every truncation.
  for (size_t n = 0; n < good.size(); ++n) {
    LoadResult r = LoadEffect(std::span<const uint8_t>(good.data(), n));
    EXPECT_TRUE(r.effect || !r.error.empty()) << n;
  }
  // Every word replaced by values that make counts, offsets and indices hostile.
  for (size_t at = 4; at + 4 <= good.size(); at += 4) {
    for (uint32_t v : {0xFFFFFFFFu, 0x7FFFFFF0u, 0x10000u, 0x3u}) {
      std::vector<uint8_t> bad = good;
      std::memcpy(bad.data() + at, &v, 4);
      LoadResult r = LoadEffect(bad);
      if (!r.effect) {
        EXPECT_FALSE(r.error.empty());
        continue;
      }
      std::string error;
      // Effects that still load must also survive being made into an instance and evaluated for
      // every pass; the results are ignored and only finishing matters.
      if (auto fx = EffectInstance::Make(std::move(*r.effect), &error))
        for (const auto& t : fx->Binary().techniques)
          for (uint32_t p = 0; p < t.passes.size(); ++p) fx->Evaluate(t, p, &error);
    }
  }
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // A file of another kind, a leading word with nothing after it, and a second word that points
  // far past the eight bytes.
  const Case cases[] = {
      {{'M', 'Z', 0x90, 0, 0, 0, 0, 0}, "not a compiled effect"},
      {{0x01, 0x09, 0xFF, 0xFE}, "too short"},
      {{0x01, 0x09, 0xFF, 0xFE, 0xF0, 0xFF, 0xFF, 0x0F}, "past its end"},
  };
  for (const auto& c : cases) {
    LoadResult r = LoadEffect(c.bytes);
    EXPECT_FALSE(r.effect);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
}

TEST(EffectLoader, NestingAndObjectIndicesAreBounded) {
  // A sampler whose one sampler state has the sampler's own type and value: it would nest without end.
  const uint32_t words[] = {
      1,  0,              // 0: the name "" (size 1)
      10, 4,   0, 0, 0,   // 8: sampler typedef: sampler, object, name, semantic, no elements
      1,  165, 0, 8, 28,  // 28: its value: one state, AddressU, index 0, typedef 8, value 28 (itself)
      1,  0,   0, 0, 8,  28, 0, 0,  // 48: one parameter (typedef 8, value 28), no techniques, no objects
      0,  0};                       // no strings, no resources
  std::vector<uint8_t> looped(8 + sizeof words);
  // The second header word points at the parameter block at offset 48 within the words.
  const uint32_t header[2] = {0xFEFF0901, 48};
  std::memcpy(looped.data(), header, 8);
  std::memcpy(looped.data() + 8, words, sizeof words);
  LoadResult r = LoadEffect(looped);
  EXPECT_FALSE(r.effect);
  // The state's value is the sampler itself, so the loader must stop on depth and give a reason
  // instead of recursing.
  EXPECT_NE(r.error.find("deeper"), std::string::npos) << r.error;

  // A texture parameter naming an object the effect does not have.
  const CompileResult compiled = CompileEffect("texture T; technique A { pass {} }");
  ASSERT_EQ(compiled.error, "");
  LoadResult ok = LoadEffect(compiled.bytes);
  ASSERT_TRUE(ok.effect) << ok.error;
  EffectBinary broken = *ok.effect;
  // Only the object index is made hostile; writing and loading again must name the bad index.
  broken.parameters[0].objects = {5000};
  LoadResult bad = LoadEffect(WriteEffect(broken));
  EXPECT_FALSE(bad.effect);
  EXPECT_NE(bad.error.find("object 5000"), std::string::npos) << bad.error;
}

// A preshader written word by word: c0 = (2, 3, 4, 5) from parameter P, literals (10, -1, 0.5, 0).
std::vector<uint32_t> HandMadePreshader(const std::vector<uint32_t>& code) {
  // Same version token as the expression above; the constant table, the literals and the code
  // follow as blocks, in that order.
  std::vector<uint32_t> t = {0x46580200};
  // CTAB: header, one constant P at c0 (4 registers), its type, strings.
  std::vector<uint32_t> ctab = {28,
                                0,
                                0x46580200,
                                1,
                                28,
                                0,
                                0,
                                /* P */ 64,
                                2u | (0u << 16),
                                1u | (0u << 16),
                                48,
                                0,
                                /* type */ 1u | (3u << 16),
                                1u | (4u << 16),
                                1,
                                0,
                                /* "P" */ 0x50};
  // The block header: payload size plus one in the high half.
  t.push_back(uint32_t(ctab.size() + 1) << 16 | 0xFFFE);
  t.push_back(0x42415443);
  t.insert(t.end(), ctab.begin(), ctab.end());
  // Literal indices 0 to 3 hold 10, -1, 0.5 and 0, as the cases below read them.
  const double literals[4] = {10, -1, 0.5, 0};
  std::vector<uint32_t> clit = {4};
  for (double d : literals) {
    uint32_t w[2];
    std::memcpy(w, &d, 8);
    clit.insert(clit.end(), {w[0], w[1]});
  }
  t.push_back(uint32_t(clit.size() + 1) << 16 | 0xFFFE);
  t.push_back(0x54494C43);
  t.insert(t.end(), clit.begin(), clit.end());
  t.push_back(uint32_t(code.size() + 1) << 16 | 0xFFFE);
  t.push_back(0x434C5846);
  t.insert(t.end(), code.begin(), code.end());
  // The end token after the last block.
  t.push_back(0x0000FFFF);
  return t;
}

TEST(Preshader, RunsItsInstructionsOnTheParameters) {
  Value p;
  p.name = "P";
  p.cls = ParameterClass::Vector;
  p.columns = 4;
  // P is c0 = (2, 3, 4, 5) for every case.
  p.data = {Bits(2), Bits(3), Bits(4), Bits(5)};
  const ParameterLookup lookup = [&](std::string_view n) { return n == "P" ? &p : nullptr; };
  struct Case {
    const char* what;
    std::vector<uint32_t> code;
    std::vector<float> expected;
  };
  const Case cases[] = {
      // mul oc0.xyzw, imm(10) scalar, c0.xyzw
      {"a scalar times a vector",
       {1, 0x80000000u | 0x205u << 20 | 4, 2, 0, 1, 0, 0, 2, 0, 0, 4, 0},
       {20, 30, 40, 50}},
      // dot oc0.x, c0.xyz, c0.xyz = 4 + 9 + 16
      {"a dot product", {1, 0x500u << 20 | 3, 2, 0, 2, 0, 0, 2, 0, 0, 4, 0}, {29, 0, 0, 0}},
      // cmp oc0.xy, imm(-1, 0.5), c0.xy, imm(10, -1)
      {"a comparison", {1, 0x300u << 20 | 2, 3, 0, 1, 1, 0, 2, 0, 0, 1, 0, 0, 4, 0}, {10, 3, 0, 0}},
      // mov oc0.x, c[0 + imm(0.5 rounds to 0)... relative: index imm[2] = 0.5 -> register 0; c0.y
      {"relative addressing", {1, 0x100u << 20 | 1, 1, 1, 1, 2, 2, 1, 0, 4, 0}, {3, 0, 0, 0}},
      // mov oc0.x, c[imm[0] = 10].x: outside the table reads 0
      {"an index outside the table", {1, 0x100u << 20 | 1, 1, 1, 1, 0, 2, 0, 0, 4, 0}, {0, 0, 0, 0}},
      // frc r0.x, imm(-1); add oc0.y, r0.x, c0.w
      {"temporaries",
       {2, 0x104u << 20 | 1, 1, 0, 1, 1, 0, 7, 0, 0x204u << 20 | 1, 2, 0, 7, 0, 0, 2, 3, 0, 4, 1},
       {0, 5, 0, 0}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto pre = Preshader::FromExpression(HandMadePreshader(c.code), &error);
    ASSERT_TRUE(pre) << c.what << ": " << error;
    // The disassembly is printed on a mismatch to show how the hand-made code was read.
    EXPECT_EQ(pre->Evaluate(lookup, 4), c.expected) << c.what << "\n" << pre->Disassemble();
  }
  // Broken code is refused with a reason.
  for (const auto& code : std::vector<std::vector<uint32_t>>{{5, 0x205u << 20 | 1},
                                                             {1, 0x7FFu << 20 | 1, 1},
                                                             {1, 0x100u << 20 | 9, 1},
                                                             {1, 0x100u << 20 | 1, 1, 0, 9, 0, 4, 0},
                                                             {1, 0x100u << 20 | 1, 1, 0, 1, 0, 2, 0}}) {
    std::string error;
    // Each malformed code must be refused when it is read, not when it is evaluated, and must
    // leave a reason.
    EXPECT_FALSE(Preshader::FromExpression(HandMadePreshader(code), &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(EffectLoader, AShaderArrayElementIsChosenByItsIndexExpression) {
  const CompileResult compiled = CompileEffect(R"fx(
    int Mode = 1;
    PixelShader Shaders[3];
    technique T { pass { PixelShader = (Shaders[Mode + 1]); } }
  )fx");
  ASSERT_EQ(compiled.error, "");
  LoadResult loaded = LoadEffect(compiled.bytes);
  ASSERT_TRUE(loaded.effect) << loaded.error;
  EffectBinary fx = std::move(*loaded.effect);
  // Three tiny ps_2_0 shaders that differ in one constant.
  const auto& ids = fx.FindParameter("Shaders")->objects;
  ASSERT_EQ(ids.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    // A version word, a one-word comment holding i, and the end token, so token 2 tells which
    // element was chosen.
    const uint32_t tokens[] = {0xFFFF0200, 0x0000FFFE + (1u << 16), i, 0x0000FFFF};
    fx.objects[ids[i]].bytes.assign(reinterpret_cast<const uint8_t*>(tokens),
                                    reinterpret_cast<const uint8_t*>(tokens) + sizeof tokens);
  }
  std::string error;
  auto instance = EffectInstance::Make(std::move(fx), &error);
  ASSERT_TRUE(instance) << error;
  auto setup = instance->Evaluate(instance->Binary().techniques[0], 0, &error);
  ASSERT_TRUE(setup && setup->pixelShader) << error;
  ASSERT_GT(setup->pixelShader->tokens.size(), 2u);
  // Mode 1 + 1 picks Shaders[2].
  EXPECT_EQ(setup->pixelShader->tokens[2], 2u);
  // Mode -1 + 1 picks Shaders[0].
  const float zero = -1;
  instance->SetFloats("Mode", {&zero, 1});
  setup = instance->Evaluate(instance->Binary().techniques[0], 0, &error);
  ASSERT_TRUE(setup && setup->pixelShader) << error;
  ASSERT_GT(setup->pixelShader->tokens.size(), 2u);
  EXPECT_EQ(setup->pixelShader->tokens[2], 0u);
  const float far = 7;
  instance->SetFloats("Mode", {&far, 1});
  // 7 + 1 = 8 is past the three elements, so evaluation fails and names the array.
  EXPECT_FALSE(instance->Evaluate(instance->Binary().techniques[0], 0, &error));
  EXPECT_NE(error.find("outside Shaders"), std::string::npos) << error;
}

TEST(EffectCompiler, SaysWhereAnEffectFileIsWrong) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"float x = 1;", "line 1: the effect has no technique"},
      {"float x = 1;\nfloaty y;", "line 2: unknown type floaty"},
      {"technique T {\n pass { Bogus = 1; } }", "line 2: unknown state Bogus"},
      {"technique T { pass { SrcBlend = Purple; } }", "line 1: 'Purple' is not a value of SrcBlend"},
      {"technique T { pass { AlphaRef = (Missing * 2); } }", "line 1: Missing is not a number parameter"},
      {"float2 v = {1, 2, 3}; technique T { pass {} }", "line 1: v has 3 values for 2"},
      {"/* open", "line 1: a comment is not closed"},
  };
  // The whole message is compared, line number included, so wording changes must be made here as
  // well.
  for (const auto& c : cases) EXPECT_EQ(CompileEffect(c.source).error, c.error) << c.source;
}

}  // namespace
}  // namespace gk::gfx::fx
