// glimmerkit-tool effect: an effect file compiled, read back, its pass's constants and a frame drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/tool_run.h"

namespace {

using gk::test::RunTool;

std::string Output(const std::string& name) {
  std::filesystem::create_directories(GK_TEST_OUTPUT);
  return std::string(GK_TEST_OUTPUT) + "/" + name;
}

// Tint carries a semantic and feeds register c0, while Fade drives an expression state. This lets
// one source exercise info, constants and render.
const char* kTint = R"fx(
float4 Tint : COLOR = {1, 0.5, 0.25, 1};
float Fade = 1;
technique Main {
  pass P0 {
    AlphaBlendEnable = (Fade < 1);
    PixelShaderConstantF[0] = <Tint>;
    PixelShader = asm { ps_2_0 mov oC0, c0 };
  }
}
)fx";

// Compiling, reading, evaluating and rendering each go through the tool separately and share only
// the compiled file.
TEST(EffectCommandTest, CompilesReadsAndRunsAnEffectFile) {
  const std::string source = Output("tool_tint.fx"), compiled = Output("tool_tint.fxo"),
                    png = Output("tool_tint.png");
  std::ofstream(source) << kTint;
  auto run = RunTool("effect compile " + source + " -o " + compiled);
  ASSERT_EQ(run.status, 0) << run.err;

  run = RunTool("effect info " + compiled + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto info = nlohmann::json::parse(run.out);
  EXPECT_EQ(info["parameters"][0]["name"], "Tint");
  EXPECT_EQ(info["parameters"][0]["semantic"], "COLOR");
  // The first state of P0 is AlphaBlendEnable, whose value is the expression (Fade < 1) rather
  // than a literal.
  EXPECT_EQ(info["techniques"][0]["passes"][0]["states"][0]["source"], "expression");

  // --set overrides the defaults: Tint becomes 0,1,0,0.5 and Fade becomes 0.5.
  run = RunTool("effect constants " + compiled +
                " --technique Main --set Tint=0,1,0,0.5 --set Fade=0.5 --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto constants = nlohmann::json::parse(run.out);
  // PixelShaderConstantF[0] = <Tint> puts the overridden Tint into c0 as four floats.
  EXPECT_EQ(constants["pixel_shader"]["registers"]["float"]["c0"], nlohmann::json({0, 1, 0, 0.5}));
  // The pass's only state comes back as the pair id 27, value 1, because with Fade = 0.5 the
  // expression 0.5 < 1 is true.
  EXPECT_EQ(constants["render_states"][0], nlohmann::json({27, 1}));

  run = RunTool("effect render " + compiled + " --technique Main --size 32x16 --out " + png);
  ASSERT_EQ(run.status, 0) << run.err;
  // Only the existence of a non-empty picture is checked here, not its colours.
  EXPECT_GT(std::filesystem::file_size(png), 0u);
}

// Exit status 1 means bad input and status 2 means a usage error. Each failure must name what was
// wrong.
TEST(EffectCommandTest, SaysWhatIsWrongWithItsInput) {
  const std::string broken = Output("tool_broken.fx");
  std::ofstream(broken) << "float x = 1;\ntechnique T { pass { Nonsense = 1; } }\n";
  auto run = RunTool("effect compile " + broken + " -o " + Output("tool_broken.fxo"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tool_broken.fx:2: unknown state Nonsense"), std::string::npos) << run.err;
  // A failed compile must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(Output("tool_broken.fxo")));

  run = RunTool("effect constants " + broken);
  // constants without --technique is a usage error, and the message points at the missing option.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--technique"), std::string::npos) << run.err;

  const std::string demo = std::string(GK_TEST_FIXTURES) + "/../../assets/demo/demo.show";
  // 99999 is a key the demo show is expected not to hold.
  run = RunTool("effect info " + demo + " --key common_res.dll:99999");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("holds no bytes under common_res.dll:99999"), std::string::npos) << run.err;
}

}  // namespace
