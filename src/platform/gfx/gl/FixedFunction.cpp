/*
 * Generates, compiles and links one GLSL 3.30 program that imitates the fixed-function texture
 * stages for the current DeviceState. FixedFunctionKey packs the state fields that shape the
 * generated source into a byte string, so equal keys can share one program. BuildFixedProgram
 * writes a vertex shader for pre-transformed or matrix-transformed positions and a fragment shader
 * with one block per active stage. It then links them through LinkProgram and records the uniform
 * locations in a FixedProgram. Both functions walk the same stages from ActiveStages, and the key
 * holds every format bit and stage field the generator reads.
 */
#include "platform/gfx/gl/FixedFunction.h"

#include <sstream>

#include "platform/gfx/gl/DeviceCore.h"
#include "platform/gfx/gl/ShaderStage.h"

namespace gk::gfx {
namespace {

// Number of texture coordinate sets in the vertex format, taken from the TEXCOUNT field of fvf.
uint32_t TexCount(uint32_t fvf) {
  return (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
}

// Stages that take part: stage 0 always, then each following one until a disabled colour operation.
uint32_t ActiveStages(const DeviceState& state) {
  // Counts the leading stages whose colour operation is not disabled, capped at kMaxStages; e.g.
  // MODULATE, SELECTARG1, DISABLE gives 2, and a disabled stage 0 gives 0.
  uint32_t count = 0;
  while (count < kMaxStages && state.stages[count].colorOp != D3DTOP_DISABLE) ++count;
  return count;
}

// A stage samples its texture when it is BUMPENVMAP, or when the operation actually reads a
// texture argument: SELECTARG2 ignores arg1, SELECTARG1 ignores arg2, and alpha arguments count
// only while the alpha op is not disabled. E.g. colour SELECTARG1 with only arg2 = texture and
// alpha disabled does not sample.
bool UsesTexture(const StageState& s) {
  auto isTexture = [](uint32_t arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  if (s.colorOp == D3DTOP_BUMPENVMAP) return true;
  bool color = (s.colorOp != D3DTOP_SELECTARG2 && isTexture(s.colorArg1)) ||
               (s.colorOp != D3DTOP_SELECTARG1 && isTexture(s.colorArg2));
  bool alpha = s.alphaOp != D3DTOP_DISABLE && ((s.alphaOp != D3DTOP_SELECTARG2 && isTexture(s.alphaArg1)) ||
                                               (s.alphaOp != D3DTOP_SELECTARG1 && isTexture(s.alphaArg2)));
  return color || alpha;
}

// Turns a D3DTA_* argument into a GLSL vec4 expression over the fragment shader's variables;
// unlisted selectors fall back to current. Complement wraps first and alpha replicate wraps the
// result, so COMPLEMENT|ALPHAREPLICATE on diffuse gives vec4((vec4(1.0) - diffuse).a).
std::string Arg(uint32_t arg, uint32_t stage) {
  std::string base;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      base = "diffuse";
      break;
    case D3DTA_CURRENT:
      base = "current";
      break;
    case D3DTA_TEXTURE:
      // Names tex<stage>, which the generated code declares only for stages where UsesTexture is
      // true; Op only emits it for arguments that UsesTexture also counts.
      base = "tex" + std::to_string(stage);
      break;
    case D3DTA_TFACTOR:
      base = "uFactor";
      break;
    default:
      base = "current";
      break;
  }
  if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  if (arg & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
  return base;
}

// Only SELECTARG1, SELECTARG2 and MODULATE become an expression; every other operation yields
// passThrough, which the caller passes as current so the stage leaves the running colour as it
// was.
std::string Op(uint32_t op, const std::string& a1, const std::string& a2, const std::string& passThrough) {
  switch (op) {
    case D3DTOP_SELECTARG1:
      return a1;
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return "(" + a1 + " * " + a2 + ")";
    default:
      return passThrough;
  }
}

// Compiles one stage and prefixes the compiler log with the stage that failed; error is left
// untouched on success.
GLuint Compile(GLenum type, const std::string& source, std::string* error) {
  std::string log;
  const GLuint shader = CompileShaderStage(type, source, &log);
  if (!shader && error)
    *error = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
  return shader;
}

}  // namespace

// Any address mode other than mirror and clamp maps to GL_REPEAT.
GLint GlTextureAddress(uint32_t address) {
  switch (address) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

// A failing shader returns 0 after deleting what was made before it, so error holds only the first
// failure's message.
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Locations must be bound before glLinkProgram to take effect; binding names a shader does not
  // declare is allowed, so every program gets the same attribute slots.
  glBindAttribLocation(program, kAttribPosition, "inPosition");
  glBindAttribLocation(program, kAttribNormal, "inNormal");
  glBindAttribLocation(program, kAttribColor, "inColor");
  for (GLuint i = 0; i < 4; ++i) {
    glBindAttribLocation(program, kAttribTexCoord0 + i, ("inTexCoord" + std::to_string(i)).c_str());
  }
  glBindFragDataLocation(program, 0, "fragColor");
  glLinkProgram(program);
  // Linked shaders can be deleted now; GL keeps them while the program holds them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    // The link log is cut to what fits the fixed buffer.
    char log[4096] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (error) *error = std::string("link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Appends the raw bytes of each 32-bit value, so the key is binary and may hold zero bytes. Only
// the active stages go in, so stages after the first disabled one do not change the key.
std::string FixedFunctionKey(const DeviceState& state) {
  std::string key;
  auto put = [&key](uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  // Only the position, diffuse and texcount bits shape the source; other format bits are masked
  // out so they do not change the key.
  put(state.fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK));
  const uint32_t active = ActiveStages(state);
  put(active);
  for (uint32_t s = 0; s < active; ++s) {
    const StageState& st = state.stages[s];
    put(st.colorOp);
    put(st.colorArg1);
    put(st.colorArg2);
    put(st.alphaOp);
    put(st.alphaArg1);
    put(st.alphaArg2);
    put(st.texCoordIndex);
    put(st.textureTransformFlags);
  }
  return key;
}

bool BuildFixedProgram(const DeviceState& state, FixedProgram* program, std::string* error) {
  const bool rhw = (state.fvf & D3DFVF_XYZRHW) != 0;
  const bool hasDiffuse = (state.fvf & D3DFVF_DIFFUSE) != 0;
  const uint32_t texCount = TexCount(state.fvf);
  const uint32_t active = ActiveStages(state);

  std::ostringstream vs, fs;
  vs << "#version 330 core\n";
  vs << "in vec4 inPosition;\n";
  if (hasDiffuse) vs << "in vec4 inColor;\n";
  // At most four coordinate sets are declared, matching the four inTexCoord locations bound in
  // LinkProgram.
  for (uint32_t i = 0; i < texCount && i < 4; ++i) vs << "in vec2 inTexCoord" << i << ";\n";
  vs << "uniform mat4 uWvp;\nuniform vec2 uTarget;\nout vec4 vColor;\n";
  fs << "#version 330 core\nin vec4 vColor;\nuniform vec4 uFactor;\nout vec4 fragColor;\n";

  std::ostringstream vsMain, fsMain;
  if (rhw) {
    // Pixel (x, y) of a pre-transformed vertex is centred on (x, y); GL centres it on (x + 0.5, y + 0.5).
    // Row 0 of every target is its top row.
    vsMain << "  float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;\n"
              "  vec2 ndc = (inPosition.xy + 0.5) / uTarget * 2.0 - 1.0;\n"
              "  gl_Position = vec4(ndc * w, (2.0 * inPosition.z - 1.0) * w, w);\n";
  } else {
    // Row-vector product; y turned so that row 0 of the target is the top; z from [0, w] to [-w, w].
    vsMain << "  vec4 c = vec4(inPosition.xyz, 1.0) * uWvp;\n"
              "  gl_Position = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);\n";
  }
  // Without a diffuse colour in the format, every vertex gets opaque white.
  vsMain << "  vColor = " << (hasDiffuse ? "inColor" : "vec4(1.0)") << ";\n";

  // bump is declared up front so that the stage after a BUMPENVMAP stage can add it to its
  // coordinates.
  fsMain << "  vec4 diffuse = vColor;\n  vec4 current = diffuse;\n  vec2 bump = vec2(0.0);\n";
  for (uint32_t s = 0; s < active; ++s) {
    const StageState& st = state.stages[s];
    const bool samples = UsesTexture(st);
    const bool bumpedBefore = s > 0 && state.stages[s - 1].colorOp == D3DTOP_BUMPENVMAP;
    if (samples) {
      // Only the low 16 bits pick the coordinate set; a set at or beyond texCount samples at (0,
      // 0).
      const uint32_t index = st.texCoordIndex & 0xFFFF;
      vs << "uniform mat4 uTexMatrix" << s << ";\nout vec2 vTex" << s << ";\n";
      fs << "in vec2 vTex" << s << ";\nuniform sampler2D uTex" << s << ";\n";
      const std::string source = index < texCount ? "inTexCoord" + std::to_string(index) : "vec2(0.0)";
      // The low byte is the transform's coordinate count; D3DTTFF_DISABLE passes the coordinates
      // through untransformed.
      const uint32_t count = st.textureTransformFlags & 0xFF;
      if (count == D3DTTFF_DISABLE) {
        vsMain << "  vTex" << s << " = " << source << ";\n";
      } else {
        // Two coordinates go in as (u, v, 1, 0): a 2D translation sits in the third row.
        vsMain << "  { vec4 t = vec4(" << source << ", 1.0, 0.0) * uTexMatrix" << s << ";\n";
        // Projected coordinates divide by the last counted component: count 3 divides t.xy by
        // t[2], count 4 by t[3].
        if ((st.textureTransformFlags & D3DTTFF_PROJECTED) && count >= 2) {
          vsMain << "    vTex" << s << " = t.xy / t[" << (count - 1) << "]; }\n";
        } else {
          vsMain << "    vTex" << s << " = t.xy; }\n";
        }
      }
      // Stage s samples at its coordinate plus the offset written by a BUMPENVMAP in stage s - 1.
      fsMain << "  vec4 tex" << s << " = texture(uTex" << s << ", vTex" << s
             << (bumpedBefore ? " + bump" : "") << ");\n";
    }
    if (st.colorOp == D3DTOP_BUMPENVMAP) {
      // du, dv from the signed texture, through the 2 x 2 bump matrix: u += m00 du + m10 dv, v += m01 du +
      // m11 dv.
      fs << "uniform vec4 uBump" << s << ";\n";
      fsMain << "  bump = vec2(dot(uBump" << s << ".xz, tex" << s << ".rg), dot(uBump" << s << ".yw, tex" << s
             << ".rg));\n";
      // A bump stage only computes the offset and leaves current unchanged.
      continue;
    }
    const std::string color = Op(st.colorOp, Arg(st.colorArg1, s), Arg(st.colorArg2, s), "current");
    const std::string alpha = Op(st.alphaOp, Arg(st.alphaArg1, s), Arg(st.alphaArg2, s), "current");
    // Colour takes rgb from the colour expression and alpha from the alpha expression, e.g.
    // MODULATE(tex0, diffuse) with alpha SELECTARG1(diffuse) gives current = vec4(((tex0 *
    // diffuse)).rgb, (diffuse).a).
    fsMain << "  current = vec4((" << color << ").rgb, (" << alpha << ").a);\n";
  }
  fsMain << "  fragColor = current;\n";

  vs << "void main() {\n" << vsMain.str() << "}\n";
  fs << "void main() {\n" << fsMain.str() << "}\n";

  GLuint linked = LinkProgram(vs.str(), fs.str(), error);
  if (!linked) return false;
  program->program = linked;
  program->worldViewProj = glGetUniformLocation(linked, "uWvp");
  program->targetSize = glGetUniformLocation(linked, "uTarget");
  program->textureFactor = glGetUniformLocation(linked, "uFactor");
  // glUniform1i acts on the program in use, so the new program is bound here and stays bound after
  // return. Uniforms the program lacks come back as -1, which GL ignores in glUniform calls.
  glUseProgram(linked);
  for (uint32_t s = 0; s < kMaxStages; ++s) {
    program->texMatrix[s] = glGetUniformLocation(linked, ("uTexMatrix" + std::to_string(s)).c_str());
    program->bumpEnv[s] = glGetUniformLocation(linked, ("uBump" + std::to_string(s)).c_str());
    GLint sampler = glGetUniformLocation(linked, ("uTex" + std::to_string(s)).c_str());
    // Sampler uTex<s> reads texture unit s.
    if (sampler >= 0) glUniform1i(sampler, static_cast<GLint>(s));
  }
  return true;
}

}  // namespace gk::gfx
