#pragma once
// glimmerkit-tool effect render: one technique of a compiled effect drawn over a whole headless frame.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gk::tool {

struct EffectRenderRequest {
  std::vector<uint8_t> bytes;  // the compiled effect
  std::string technique;
  std::vector<std::pair<std::string, std::vector<float>>> sets;  // number parameters
  std::vector<std::pair<std::string, std::string>> textures;     // texture parameter, picture file
  uint32_t width = 256, height = 256;
  std::string out;  // PNG
};

// Every pass of the technique over a quad covering the frame (texture coordinates (0, 0) at the top left,
// (1, 1) at the bottom right; a float4x4 parameter named WorldViewProj or of a WORLDVIEWPROJECTION
// semantic is the identity unless set). False with the reason when the effect does not run.
bool RenderEffect(const EffectRenderRequest& request, std::string* error);

}  // namespace gk::tool
