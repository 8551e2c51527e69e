/*
 * Compiles one GLSL shader stage. On failure it copies the compiler log out and deletes the
 * shader, so the caller gets either a live shader name or 0.
 */
#include "platform/gfx/gl/ShaderStage.h"

#include <vector>

namespace gk::gfx {

GLuint CompileShaderStage(GLenum type, const std::string& source, std::string* log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // A zero or negative reported length still gets a one-byte buffer, so data() points at a
  // terminated string.
  std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
  if (log) {
    *log = buffer.data();
    while (!log->empty() && (log->back() == '\n' || log->back() == ' ')) log->pop_back();
  }
  glDeleteShader(shader);
  return 0;
}

}  // namespace gk::gfx
