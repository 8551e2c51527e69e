#pragma once
// Direct3D 9 shaders (vs_1_1 to vs_3_0, ps_1_1 to ps_3_0) as GLSL 3.30 for the device, and their assembly
// text as bytecode.
//
// Names inside the GLSL, by which a caller binds a translated program:
// - float constants `uniform vec4 gk_vc[256]` (vertex) / `gk_pc[224]` (pixel); integer constants
//   `uniform ivec4 gk_vi[16]` / `gk_pi[16]`; boolean constants `uniform bool gk_vb[16]` / `gk_pb[16]`.
//   A shader's own def/defi/defb values take the place of the array entry inside that shader.
// - samplers `uniform sampler2D gk_s0..gk_s15` (samplerCube or sampler3D when declared so), vertex texture
//   samplers `gk_vs0..gk_vs3`. The caller sets sampler gk_s<i> to texture unit i (vertex: gk_vs<i> to the
//   unit it picks). Samplers lists each one the shader reads with its kind.
// - vertex attributes `in vec4 gk_in_<USAGE><index>` (gk_in_POSITION0, gk_in_COLOR0, gk_in_TEXCOORD0, ...),
//   listed in TranslatedShader::inputs for glBindAttribLocation.
// - values passed from a vertex to a pixel shader are named by semantic, so any vertex shader links with any
//   pixel shader of a pass: `gk_v_COLOR0`, `gk_v_COLOR1`, `gk_v_TEXCOORD0..9`, `gk_v_FOG0`, and for the 3.0
//   models `gk_v_<USAGE><index>` of the declared usage. All are vec4. Every vertex shader declares COLOR0,
//   COLOR1, TEXCOORD0..9 and FOG0 whether it writes them or not, so pixel shaders reading those always link;
//   unwritten colours read (0,0,0,0), unwritten texture coordinates (0,0,0,1).
// - the pixel shader writes `gk_FragColor0..3` (locations 0..3) for oC0..3 (r0 in the 1.x models, clamped
//   to [0, 1] as those models do) and gl_FragDepth for oDepth.
//
// Direct3D's conventions, folded into the translated vertex shader by one uniform,
//   `uniform vec4 gk_posFixup` (default (0, -1, 0, 0)); with p the shader's clip-space position:
//     gl_Position.xy = (p.x + gk_posFixup.x * p.w, p.y * gk_posFixup.y + gk_posFixup.z * p.w)
//     gl_Position.zw = (2 p.z - p.w, p.w)
//   - y is turned (gk_posFixup.y = -1): row 0 of every target is its top row, as the device draws;
//   - the half-pixel offset: Direct3D centres pixel i on i, GL on i + 0.5, so a target W x H pixels wide
//     wants gk_posFixup.x = 1 / W and gk_posFixup.z = 1 / H (both 0 leaves geometry where GL would put it);
//   - depth from Direct3D's [0, w] to GL's [-w, w] (the device's clip control is GL_NEGATIVE_ONE_TO_ONE).
// Texture coordinates need no change: the device keeps texel row 0 (the top row) at t = 0.
// The pixel shader's vPos is (gl_FragCoord.x - 0.5, gl_FragCoord.y * gk_fragFixup.x + gk_fragFixup.y), with
//   `uniform vec4 gk_fragFixup` (default (1, -0.5, 0, 0), right for the device's off-screen targets, whose
//   row 0 is GL's row 0; a window drawn with the upper-left clip origin wants (-1, H - 0.5)); dsy is scaled
//   by gk_fragFixup.x too. vFace is +1 for triangles that turn clockwise on the screen, -1 otherwise.
// The bump-mapping instructions of the 1.x models read `uniform vec4 gk_bumpEnv[8]` (stage i: M00, M01, M10,
//   M11) and `uniform vec4 gk_bumpLum[8]` (stage i: scale, offset), the texture-stage states of those names.
// Their `tex t<i>` divides the coordinates by w when `uniform bool gk_texProjected[8]` is set for stage i
//   (the stage's texture transform flags hold the projected flag, 256).
//
// Untrusted bytecode: every count and offset is checked, a loop runs at most 255 times, and a shader that
// cannot be translated returns an error naming the instruction (and its token offset) instead of a shader.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gk::gfx::shader {

// Assembles vs_/ps_ assembly text (the body of an effect file's asm { } block, e.g. "ps_2_0 dcl t0.xy ...")
// into Direct3D 9 shader bytecode tokens (version token first, end token 0x0000FFFF last). error is empty on
// success and names the line otherwise.
struct AssembleResult {
  std::vector<uint32_t> tokens;
  std::string error;
};
AssembleResult Assemble(std::string_view source);

enum class RegisterSet { Bool, Int4, Float4, Sampler };
struct ConstantBinding {
  std::string name;
  RegisterSet set = RegisterSet::Float4;
  uint32_t registerIndex = 0;
  uint32_t registerCount = 0;
};
struct SamplerBinding {
  uint32_t unit = 0;
  enum class Kind { Tex2D, Cube, Volume } kind = Kind::Tex2D;
  bool vertex = false;  // gk_vs<unit> of a vertex shader
};
struct VertexInput {
  uint32_t usage = 0;  // D3DDECLUSAGE values: 0 POSITION, 3 NORMAL, 5 TEXCOORD, 10 COLOR, ...
  uint32_t usageIndex = 0;
  std::string glslName;  // gk_in_<USAGE><index>
};

struct TranslatedShader {
  bool pixelShader = false;
  uint32_t major = 0, minor = 0;
  std::string glsl;                        // complete "#version 330 core" source
  std::vector<ConstantBinding> constants;  // from the CTAB comment, when present
  std::vector<SamplerBinding> samplers;
  std::vector<VertexInput> inputs;  // vertex shaders: attribute names by usage
};
struct TranslateResult {
  std::optional<TranslatedShader> shader;
  std::string error;
};
TranslateResult Translate(std::span<const uint32_t> tokens);

// The GLSL name of a declaration usage ("POSITION", "TEXCOORD", ...), or "USAGE<n>" for an unknown one.
std::string UsageName(uint32_t usage);

}  // namespace gk::gfx::shader
