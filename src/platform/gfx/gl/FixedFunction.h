#pragma once
// The fixed-function emulation: one GLSL program per combination of vertex format and stage setup that is
// actually drawn with. Internal to the gfx layer.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/gfx/DeviceState.h"
#include "platform/math/Matrix.h"

namespace gk::gfx {

// A fixed-function program and its uniform locations, keyed by the state that shapes it.
struct FixedProgram {
  GLuint program = 0;
  GLint worldViewProj = -1, targetSize = -1, textureFactor = -1;
  GLint texMatrix[kMaxStages] = {-1, -1, -1, -1};
  GLint bumpEnv[kMaxStages] = {-1, -1, -1, -1};
  // Last values sent, so that unchanged uniforms are not sent again.
  Matrix sentWvp;
  bool sentAny = false;
  float sentTarget[2] = {0, 0};
  uint32_t sentFactor = 0;
  Matrix sentTex[kMaxStages];
  float sentBump[kMaxStages][4] = {};
};

// The part of the state that shapes the program, as a compact string key.
std::string FixedFunctionKey(const DeviceState& state);
// Compiles and links the program for the state; false with the GL log in *error.
bool BuildFixedProgram(const DeviceState& state, FixedProgram* program, std::string* error);

// The GL wrap mode of a D3DTADDRESS_* value.
GLint GlTextureAddress(uint32_t address);

// Compiles a vertex + fragment pair with the shared attribute locations bound; 0 with the log on failure.
GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* error);

}  // namespace gk::gfx
