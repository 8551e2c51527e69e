#pragma once
// The fixed-function emulation: one GLSL program per combination of vertex format and stage setup that is
// actually drawn with. Internal to the gfx layer.
#include <string>

#include "platform/gfx/gl/DeviceCore.h"

namespace gk::gfx {

// The part of the state that shapes the program, as a compact string key.
std::string FixedFunctionKey(const DeviceState& state);
// Compiles and links the program for the state; false with the GL log in *error.
bool BuildFixedProgram(const DeviceState& state, FixedProgram* program, std::string* error);

// The GL wrap mode of a D3DTADDRESS_* value.
GLint GlTextureAddress(uint32_t address);

// Compiles a vertex + fragment pair with the shared attribute locations bound; 0 with the log on failure.
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* error);

}  // namespace gk::gfx
