#pragma once
// The Direct3D-shaped state a device was given: render states, texture stages, samplers, transforms and
// the bound objects. The device records here what its caller asked for, after checking it; the GL back
// end reads it when it draws. Internal to the gfx layer; no GL here.
#include <array>
#include <cstdint>

#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"
#include "platform/math/Matrix.h"

namespace gk::gfx {

constexpr uint32_t kMaxStages = 4;  // texture stages and samplers the device emulates

struct StageState {
  uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  float bumpEnvMat[4];
  uint32_t texCoordIndex, textureTransformFlags;
};

struct SamplerState {
  uint32_t addressU, addressV, magFilter, minFilter, mipFilter;
};

// The Direct3D-shaped state that Reset puts back to its defaults.
struct DeviceState {
  bool zEnable = true, zWriteEnable = true, alphaBlendEnable = false, lighting = true;
  bool scissorEnable = false;
  bool separateAlphaBlendEnable = false;
  Rect scissorRect;
  uint32_t srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO, cullMode = D3DCULL_CCW;
  uint32_t srcBlendAlpha = D3DBLEND_ONE, destBlendAlpha = D3DBLEND_ZERO;
  uint32_t textureFactor = 0xFFFFFFFF;  // opaque white
  std::array<StageState, kMaxStages> stages{};
  std::array<SamplerState, kMaxStages> samplers{};
  Matrix world, view, projection;
  std::array<Matrix, kMaxStages> textureTransforms;
  std::array<TexturePtr, kMaxStages> textures;
  uint32_t fvf = 0;
  VertexBufferPtr stream;
  uint32_t streamOffset = 0, streamStride = 0;
  IndexBufferPtr indices;

  static DeviceState Defaults(bool autoDepth);

  // A render state, checked: D3DERR_INVALIDCALL for a state or value the device does not know. Effects
  // set the states of their passes through these too.
  HResult SetRenderState(RenderStateType type, uint32_t value);
  HResult GetRenderState(RenderStateType type, uint32_t* value) const;
};

}  // namespace gk::gfx
