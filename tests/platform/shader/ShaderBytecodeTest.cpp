// The assembler's tokens, the bytecode reader's bounds and the translator's refusals, without drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/gfx/shader/ShaderBytecode.h"
#include "platform/gfx/shader/ShaderTranslator.h"

namespace gk::gfx::shader {
namespace {

using Tokens = std::vector<uint32_t>;

struct AsmCase {
  const char* text;
  Tokens tokens;
};

// Each case must assemble with an empty error and give exactly the listed token vector; an extra,
// missing or reordered token fails the comparison, and the source text is printed so the failing
// case can be found.
TEST(ShaderAssemblerTest, WritesTheTokensOfEachOperandForm) {
  const AsmCase cases[] = {
      // length in the instruction token, saturate and mask, negated swizzle, sign-scaled texture register
      {"ps_2_0\nmad_sat r0.xy, -r1.yzwx, c2, t0_bx2",
       {0xFFFF0200, 0x04000004, 0x80130000, 0x81390001, 0xA0E40002, 0xB4E40000, 0x0000FFFF}},
      // relative addressing: a token of its own from 2.0 on, none in vs_1_1
      {"vs_2_0\nmov r0, c[a0.x + 3]",
       {0xFFFE0200, 0x03000001, 0x800F0000, 0xA0E42003, 0xB0000000, 0x0000FFFF}},
      {"vs_1_1\nmov r0, c[a0.x + 3]", {0xFFFE0101, 0x00000001, 0x800F0000, 0xA0E42003, 0x0000FFFF}},
      {"vs_3_0\nmov r0, c5[aL].y", {0xFFFE0300, 0x03000001, 0x800F0000, 0xA0552005, 0xF0000800, 0x0000FFFF}},
      // the predicate follows the destination
      {"ps_3_0\n(!p0.y) add r0.x, r1, r2",
       {0xFFFF0300, 0x14000002, 0x80010000, 0xBD551000, 0x80E40001, 0x80E40002, 0x0000FFFF}},
      {"ps_3_0\nif_gt r0.x, c0.x\nendif",
       {0xFFFF0300, 0x02010029, 0x80000000, 0xA0000000, 0x0000002B, 0x0000FFFF}},
      {"vs_2_0\ndcl_texcoord3 v2\ndcl_2d s1 ; vertex textures are a 3.0 matter, the reader decides",
       {0xFFFE0200, 0x0200001F, 0x80030005, 0x900F0002, 0x0200001F, 0x90000000, 0xA00F0801, 0x0000FFFF}},
      {"ps_2_0\ndef c1, 1.5, -2, 0, 0.25 // comment\n",
       {0xFFFF0200, 0x05000051, 0xA00F0001, 0x3FC00000, 0xC0000000, 0x00000000, 0x3E800000, 0x0000FFFF}},
      // 1.x: shift scale, co-issue, no lengths
      {"ps_1_1\ntex t0\nmul_x2 r0.rgb, t0, v0\n+mov r0.a, 1-c0.b",
       {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000005, 0x81070000, 0xB0E40000, 0x90E40000, 0x40000001,
        0x80080000, 0xA6AA0000, 0x0000FFFF}},
  };
  // EXPECT rather than ASSERT, so every case still runs after one of them fails.
  for (const AsmCase& c : cases) {
    const AssembleResult r = Assemble(c.text);
    EXPECT_EQ(r.error, "") << c.text;
    EXPECT_EQ(r.tokens, c.tokens) << c.text;
  }
}

// Each input must fail to assemble, and its error must contain the paired fragment: a line number,
// the offending text or what was expected.
TEST(ShaderAssemblerTest, ErrorsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"ps_2_0\nmov r0, q5", "line 2"},
      {"ps_2_0\n\nmad r0, r1", "line 3"},
      {"mov r0, r1", "version"},
      {"ps_2_0\ndef c0, 1, x, 2, 3", "not a number"},
      {"ps_2_0\nfrobnicate r0", "unknown instruction"},
      {"ps_9_0\nmov r0, r1", "ps_9_0"},
      {"ps_2_0\nif_xx r0.x, r1.x", "_xx"},
      {"ps_2_0\nmov r0.yx, r1", "write mask"},
      {"ps_2_0\nmov r0, c[r0.x]", "a0 or aL"},
  };
  for (const auto& [text, fragment] : cases) {
    const AssembleResult r = Assemble(text);
    // A failed assembly returns no partial token stream alongside its error.
    EXPECT_TRUE(r.tokens.empty()) << text;
    // The check uses a substring search, so the wording around the fragment can change without
    // breaking the test.
    EXPECT_NE(r.error.find(fragment), std::string::npos) << text << ": " << r.error;
  }
}

TEST(ShaderReaderTest, ImpliedLengthsOfTheOneModelsTakeDefLiteralsAsValues) {
  // Literals that look like instruction and end tokens stay values.
  const Tokens tokens = {0xFFFE0101, 0x00000051, 0xA00F0000, 0x0000FFFF,
                         0x00000001, 0x0000FFFE, 0x0000FFFF, 0x0000FFFF};
  // The reader must find one instruction and keep the literal at index 1 as the value 1 (the
  // 0x00000001 in the list), so it skips the def literals by their implied length instead of
  // scanning them as tokens.
  const ReadResult r = ReadBytecode(tokens);
  ASSERT_TRUE(r.bytecode) << r.error;
  ASSERT_EQ(r.bytecode->instructions.size(), 1u);
  EXPECT_EQ(r.bytecode->instructions[0].literal[1], 1u);
}

TEST(ShaderReaderTest, RefusesWhatRunsPastItsBounds) {
  // A version token followed by zeros, sized one token past kMaxTokens, so the reader has to
  // refuse it by its length.
  Tokens huge(kMaxTokens + 1, 0);
  huge[0] = 0xFFFF0200;
  // Each list must be refused, and the error names the value or place it rejected: the version
  // text, the instruction, the opcode number, the operand.
  const std::pair<Tokens, const char*> cases[] = {
      {{}, "empty"},
      {{0x12345678, 0x0000FFFF}, "version"},
      {{0xFFFF0500, 0x0000FFFF}, "ps_5_0"},
      {{0xFFFF0200, 0x03000001, 0x800F0000}, "past the end"},
      {{0xFFFF0200, 0x0005FFFE, 1, 0x0000FFFF}, "past the end"},
      {{0xFFFF0200, 0x02000001, 0x800F0000, 0x0000FFFF}, "mov"},
      {{0xFFFF0200, 0x00000031, 0x0000FFFF}, "opcode 49"},
      {{0xFFFF0200, 0x02000001, 0x800F0000, 0xA0E40000}, "no end"},
      {{0xFFFF0200, 0x02000001, 0x800F0000, 0xF0E41000, 0x0000FFFF}, "source"},  // register type 23
      {{0xFFFF0200, 0x02000002, 0x800F0000, 0xA0E40000, 0x0000FFFF}, "not 2"},
      {huge, "longer"},
  };
  for (const auto& [tokens, fragment] : cases) {
    const ReadResult r = ReadBytecode(tokens);
    EXPECT_FALSE(r.bytecode) << fragment;
    EXPECT_NE(r.error.find(fragment), std::string::npos) << r.error;
  }
}

// The table is built with ConstantTableComment, put between the version and end tokens, and read
// back; names, register ranges and sets must survive the round trip.
TEST(ShaderReaderTest, ConstantTableNamesAndItsBounds) {
  const std::vector<ConstantBinding> table = {{"gWorld", RegisterSet::Float4, 4, 4},
                                              {"gOn", RegisterSet::Bool, 2, 1}};
  Tokens tokens = {0xFFFE0200};
  const Tokens comment = ConstantTableComment(table, false, 2, 0);
  tokens.insert(tokens.end(), comment.begin(), comment.end());
  tokens.push_back(0x0000FFFF);
  const ReadResult r = ReadBytecode(tokens);
  ASSERT_TRUE(r.bytecode) << r.error;
  ASSERT_EQ(r.bytecode->constants.size(), 2u);
  EXPECT_EQ(r.bytecode->constants[0].name, "gWorld");
  EXPECT_EQ(r.bytecode->constants[0].registerIndex, 4u);
  EXPECT_EQ(r.bytecode->constants[0].registerCount, 4u);
  EXPECT_EQ(r.bytecode->constants[1].set, RegisterSet::Bool);

  // Each field of the header or of a constant pointing outside the block.
  const size_t data = 3;                                    // version, comment token, 'CTAB'
  // Field indices count from token `data`, so field 3 overwrites bad[6] and field 7 overwrites
  // bad[10].
  for (size_t field : {size_t(3), size_t(4), size_t(7)}) {  // count, info offset, first name offset
    // Each round damages a fresh copy, so only one field is wrong at a time.
    Tokens bad = tokens;
    // The count gets a large value and each offset a value far past the end of the block; either
    // one must make the reader refuse with an error that mentions "constant".
    bad[data + field] = field == 3 ? 100000 : 0x7FFFFFF0;
    const ReadResult refused = ReadBytecode(bad);
    EXPECT_FALSE(refused.bytecode) << field;
    EXPECT_NE(refused.error.find("constant"), std::string::npos) << refused.error;
  }
}

// Every text here assembles cleanly but must be refused by Translate, whose error names the
// instruction, label or register it stopped at.
TEST(ShaderTranslatorTest, RefusalsNameTheInstruction) {
  const std::pair<const char*, const char*> cases[] = {
      {"ps_2_0\nmov r40, c0\nmov oC0, r0", "mov at token 1"},
      {"ps_3_0\nendif", "endif"},
      {"ps_3_0\nbreak", "break"},
      {"ps_3_0\nif b0\nmov oC0, c0", "not closed"},
      {"ps_3_0\ncall l3\nret", "l3"},
      {"ps_3_0\ncall l0\nret\nlabel l0\ncall l1\nret\nlabel l1\ncall l0\nret", "calls itself"},
      {"ps_1_1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t1", "texm"},
      {"vs_2_0\ntexld r0, r1, s0", "texldl"},
      {"ps_2_0\nmov oC0, c300", "c300"},
      {"ps_3_0\nsetp_gt r0, c0, c1", "predicate"},
  };
  for (const auto& [text, fragment] : cases) {
    const AssembleResult a = Assemble(text);
    // ASSERT, because translating the empty token list of a failed assembly would test something
    // else.
    ASSERT_EQ(a.error, "") << text;
    const TranslateResult t = Translate(a.tokens);
    EXPECT_FALSE(t.shader) << text;
    EXPECT_NE(t.error.find(fragment), std::string::npos) << text << ": " << t.error;
  }
}

// Four input registers are declared, yet three inputs are expected; the second normal declaration
// on v5 is not counted as a fourth.
TEST(ShaderTranslatorTest, NamesInputsByUsageAndBoundsLoops) {
  const AssembleResult a = Assemble(
      "vs_3_0\ndcl_position v0\ndcl_normal v1\ndcl_texcoord2 v4\ndcl_normal v5\ndcl_position o0\n"
      "defi i0, 255, 0, 1, 0\n"
      "mov o0, v0\nloop aL, i0\nloop aL, i0\nadd r0, r0, v1\nendloop\nendloop");
  ASSERT_EQ(a.error, "");
  const TranslateResult t = Translate(a.tokens);
  ASSERT_TRUE(t.shader) << t.error;
  ASSERT_EQ(t.shader->inputs.size(), 3u);
  EXPECT_EQ(t.shader->inputs[1].glslName, "gk_in_NORMAL0");
  EXPECT_EQ(t.shader->inputs[2].usage, 5u);
  EXPECT_EQ(t.shader->inputs[2].usageIndex, 2u);
  // Each loop stops at 255 and all of them together at a fixed budget.
  EXPECT_NE(t.shader->glsl.find("min(gk_l0.x, 255)"), std::string::npos);
  EXPECT_NE(t.shader->glsl.find("if (--gk_budget < 0) break;"), std::string::npos);
}

// Truncated and corrupted shaders are refused or translated, never crash (the fuzz target goes further).
TEST(ShaderTranslatorTest, DamagedBytecodeNeverCrashes) {
  // The shader mixes loops, a predicate, relative addressing, source modifiers, a conditional
  // break and a call, so the damage below reaches many decoding paths.
  const AssembleResult a = Assemble(
      "ps_3_0\ndefi i0, 3, 0, 1, 0\ndcl_texcoord0 v0\ndcl_2d s0\nloop aL, i0\ntexld r0, v0, s0\n"
      "(p0.x) mad r1, r0, c[aL + 3], -r1_abs\nbreakc_gt r1.x, c0.x\nendloop\ncall l1\nmov oC0, r1\nret\n"
      "label l1\nsetp_lt p0, r1, c1\nret");
  ASSERT_EQ(a.error, "");
  // The undamaged shader must translate, so later refusals come only from the damage.
  ASSERT_TRUE(Translate(a.tokens).shader);
  // Every proper prefix, from the empty span up; the results are ignored, and only a crash fails.
  for (size_t n = 0; n < a.tokens.size(); ++n) {
    (void)Translate(std::span(a.tokens).first(n));
  }
  // The fixed seed makes the 2000 rounds the same on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    Tokens damaged = a.tokens;
    // `at` starts at 1, so the version token is never damaged.
    const size_t at = 1 + random() % (damaged.size() - 1);
    // Flips exactly one bit, chosen from 0..31, of the chosen token.
    damaged[at] ^= 1u << (random() % 32);
    const TranslateResult t = Translate(damaged);
    // A result with neither a shader nor an error would be a silent failure.
    EXPECT_TRUE(t.shader || !t.error.empty());
  }
}

}  // namespace
}  // namespace gk::gfx::shader

namespace gk::gfx::shader {
namespace {

// The 1.x pixel models declare no samplers; the constant table's sampler type makes tex read a cube.
TEST(ShaderTranslatorTest, ConstantTableGivesTheSamplerKindOfModelOne) {
  const AssembleResult a = Assemble("ps_1_1\ntex t0\nmov r0, t0");
  ASSERT_EQ(a.error, "");
  const Tokens comment = ConstantTableComment({{"gSky", RegisterSet::Sampler, 0, 1}}, true, 1, 1);
  Tokens tokens = a.tokens;
  // Inserted right after the version token, so the table comes before the first instruction.
  tokens.insert(tokens.begin() + 1, comment.begin(), comment.end());
  // The one type description follows the header (28 bytes) and the one constant (20 bytes); its second
  // 16-bit field is the type: 14, a cube sampler.
  const uint16_t cube = 14;
  // Table data starts at token 3 (version, comment token, 'CTAB'); 48 bytes past it is the type
  // description, and 2 more is its second field, byte 62 of the stream.
  std::memcpy(reinterpret_cast<uint8_t*>(tokens.data() + 3) + 48 + 2, &cube, 2);
  const TranslateResult t = Translate(tokens);
  ASSERT_TRUE(t.shader) << t.error;
  ASSERT_EQ(t.shader->samplers.size(), 1u);
  EXPECT_EQ(t.shader->samplers[0].kind, SamplerBinding::Kind::Cube);
  // The 1.x tex lookup must read a cube, with three coordinates taken from the projected texture
  // coordinate.
  EXPECT_NE(t.shader->glsl.find("uniform samplerCube gk_s0;"), std::string::npos);
  EXPECT_NE(t.shader->glsl.find("texture(gk_s0, (gk_Projected(gk_v_TEXCOORD0, 0)).xyz)"), std::string::npos)
      << t.shader->glsl;
}

}  // namespace
}  // namespace gk::gfx::shader
