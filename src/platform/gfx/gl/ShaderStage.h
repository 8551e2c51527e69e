#pragma once
// One GLSL stage compiled for the current context.
#include <epoxy/gl.h>

#include <string>

namespace gk::gfx {

// The compiled stage, or 0 with *log set to the GL compiler's own log (trailing white space trimmed)
// when the source does not compile.
GLuint CompileShaderStage(GLenum type, const std::string& source, std::string* log);

}  // namespace gk::gfx
