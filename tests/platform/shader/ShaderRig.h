#pragma once
// Draws translated shaders with raw GL on the headless device's context: a float target, a quad covering it,
// constants by register and small textures, and the pixels read back as floats. The translated programs are
// bound the way the effect code binds them (attribute names by usage, gk_s<i> on unit i).
#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/gl/ShaderStage.h"
#include "platform/gfx/shader/ShaderTranslator.h"

namespace gk::gfx::shader::testing {

using Vec4 = std::array<float, 4>;

// Attribute locations of the device's vertex formats.
constexpr GLuint kPositionLocation = 0, kColorLocation = 2, kTexCoordLocation = 3;

inline GLuint CompileStage(GLenum type, const std::string& source, std::string* log) {
  return CompileShaderStage(type, source, log);
}

// Links a translated vertex and pixel shader; 0 with log set when GL refuses them.
inline GLuint LinkTranslated(const TranslatedShader& vs, const TranslatedShader& ps, std::string* log) {
  GLuint v = CompileStage(GL_VERTEX_SHADER, vs.glsl, log);
  if (!v) return 0;
  GLuint f = CompileStage(GL_FRAGMENT_SHADER, ps.glsl, log);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  for (const VertexInput& input : vs.inputs) {
    GLuint location = kPositionLocation;
    if (input.usage == 10) location = kColorLocation;
    if (input.usage == 5) location = kTexCoordLocation + input.usageIndex;
    if (input.usage == 3) location = 1;
    glBindAttribLocation(program, location, input.glslName.c_str());
  }
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[4096] = {};
    glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
    *log = buffer;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

class ShaderRig {
 public:
  static constexpr int kSize = 8;

  bool Open() {
    PresentParameters params;
    params.backBufferWidth = kSize;
    params.backBufferHeight = kSize;
    std::string error;
    device = Device::CreateHeadless(params, &error);
    if (!device) return false;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kSize, kSize, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, kSize, kSize);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  ~ShaderRig() {
    if (!device) return;
    for (GLuint t : textures) glDeleteTextures(1, &t);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &color);
    glDeleteFramebuffers(1, &fbo);
  }

  // A 2D RGBA8 texture on unit `unit`, texels row 0 at the top, nearest filtering.
  void Texture(GLuint unit, int width, int height, const std::vector<uint32_t>& rgba, bool linear = false) {
    GLuint t = 0;
    glGenTextures(1, &t);
    textures.push_back(t);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, t);
    glBindSampler(unit, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
  }

  // A cube texture on unit `unit` whose faces (+X, -X, +Y, -Y, +Z, -Z) are one texel of the given colours.
  void Cube(GLuint unit, const std::array<uint32_t, 6>& faces) {
    GLuint t = 0;
    glGenTextures(1, &t);
    textures.push_back(t);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, t);
    glBindSampler(unit, 0);
    for (GLenum face = 0; face < 6; ++face) {
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   &faces[face]);
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
  }

  struct Draw {
    std::vector<std::pair<int, Vec4>> pixelConstants, vertexConstants;
    std::vector<std::pair<int, std::array<int, 4>>> pixelInts;
    std::vector<std::pair<int, bool>> pixelBools;
    std::vector<std::pair<std::string, Vec4>> uniforms;  // other vec4 uniforms by name, e.g. gk_bumpEnv[1]
    Vec4 vertexColor{0.25f, 0.5f, 0.75f, 1.0f};
    bool halfPixel = true;  // Direct3D pixel centres through gk_posFixup
    // The quad's corners, clip x/y (z, w as given), top-left first, then top-right, bottom-left,
    // bottom-right.
    std::array<Vec4, 4> corners{{{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {1, -1, 0.5f, 1}}};
    // Texture coordinates at those corners: (0,0) top-left to (1,1) bottom-right, z and w as given.
    std::array<Vec4, 4> texCoords{{{0, 0, 0.5f, 1}, {1, 0, 0.5f, 1}, {0, 1, 0.5f, 1}, {1, 1, 0.5f, 1}}};
  };

  // Translates, links and draws; pixels() then holds RGBA floats, row 0 the top row. Errors go to *error.
  bool Run(const TranslatedShader& vs, const TranslatedShader& ps, const Draw& draw, std::string* error) {
    std::string log;
    GLuint program = LinkTranslated(vs, ps, &log);
    if (!program) {
      *error = log + "\n--- vertex\n" + vs.glsl + "\n--- pixel\n" + ps.glsl;
      return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(-1, -1, -1, -1);  // a discarded pixel keeps this
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    auto set4 = [&](const std::string& name, const Vec4& v) {
      glUniform4fv(glGetUniformLocation(program, name.c_str()), 1, v.data());
    };
    set4("gk_posFixup", draw.halfPixel ? Vec4{1.0f / kSize, -1, 1.0f / kSize, 0} : Vec4{0, -1, 0, 0});
    for (auto& [i, v] : draw.pixelConstants) set4("gk_pc[" + std::to_string(i) + "]", v);
    for (auto& [i, v] : draw.vertexConstants) set4("gk_vc[" + std::to_string(i) + "]", v);
    for (auto& [i, v] : draw.pixelInts) {
      glUniform4iv(glGetUniformLocation(program, ("gk_pi[" + std::to_string(i) + "]").c_str()), 1, v.data());
    }
    for (auto& [i, b] : draw.pixelBools) {
      glUniform1i(glGetUniformLocation(program, ("gk_pb[" + std::to_string(i) + "]").c_str()), b);
    }
    for (auto& [name, v] : draw.uniforms) set4(name, v);
    for (const SamplerBinding& s : ps.samplers) {
      glUniform1i(glGetUniformLocation(program, ("gk_s" + std::to_string(s.unit)).c_str()), GLint(s.unit));
    }
    for (const SamplerBinding& s : vs.samplers) {
      glUniform1i(glGetUniformLocation(program, ("gk_vs" + std::to_string(s.unit)).c_str()), GLint(s.unit));
    }
    // position (4), colour (4), texture coordinates (4) per corner
    std::vector<float> data;
    for (int i = 0; i < 4; ++i) {
      data.insert(data.end(), draw.corners[i].begin(), draw.corners[i].end());
      data.insert(data.end(), draw.vertexColor.begin(), draw.vertexColor.end());
      data.insert(data.end(), draw.texCoords[i].begin(), draw.texCoords[i].end());
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    for (GLuint a = 0; a < 8; ++a) glDisableVertexAttribArray(a);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(kPositionLocation);
    glVertexAttribPointer(kPositionLocation, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(kColorLocation);
    glVertexAttribPointer(kColorLocation, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(kTexCoordLocation);
    glVertexAttribPointer(kTexCoordLocation, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(8 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    result.assign(size_t(kSize) * kSize * 4, 0.0f);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, result.data());
    glUseProgram(0);
    glDeleteProgram(program);
    const GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
      *error = "GL error " + std::to_string(glError);
      return false;
    }
    return true;
  }

  Vec4 At(int x, int y) const {
    const float* p = &result[(size_t(y) * kSize + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  float DepthAt(int x, int y) const {
    float d = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
  }
  // The target as 8-bit RGBA (values clamped), for a look at the frame.
  std::vector<uint8_t> Rgba8() const {
    std::vector<uint8_t> out(result.size());
    for (size_t i = 0; i < result.size(); ++i) {
      const float v = result[i] < 0 ? 0 : result[i] > 1 ? 1 : result[i];
      out[i] = uint8_t(v * 255.0f + 0.5f);
    }
    return out;
  }

  std::unique_ptr<Device> device;

 private:
  GLuint fbo = 0, color = 0, depth = 0, vao = 0, vbo = 0;
  std::vector<GLuint> textures;
  std::vector<float> result;
};

}  // namespace gk::gfx::shader::testing
