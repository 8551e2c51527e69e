/*
 * DeviceState holds the Direct3D 9 states the device was asked for, with no GL calls. Defaults
 * builds the starting set, SetRenderState checks and stores one render state, and GetRenderState
 * reads it back. Both handle the same twelve render-state types and reject any other with
 * D3DERR_INVALIDCALL.
 */
#include "platform/gfx/DeviceState.h"

#include <algorithm>

namespace gk::gfx {
namespace {

// Accepts only the contiguous range D3DBLEND_ZERO..D3DBLEND_INVDESTCOLOR, so blend values above it
// are refused.
bool ValidBlend(uint32_t v) {
  return v >= D3DBLEND_ZERO && v <= D3DBLEND_INVDESTCOLOR;
}

}  // namespace

DeviceState DeviceState::Defaults(bool autoDepth) {
  DeviceState s;
  // The depth test starts on only when the device made its own depth buffer.
  s.zEnable = autoDepth;
  for (uint32_t i = 0; i < kMaxStages; ++i) {
    StageState& st = s.stages[i];
    // Stage 0 modulates texture by the current colour and takes alpha from the texture; every
    // later stage starts disabled, which ends the stage chain after stage 0.
    st.colorOp = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st.colorArg1 = D3DTA_TEXTURE;
    st.colorArg2 = D3DTA_CURRENT;
    st.alphaOp = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st.alphaArg1 = D3DTA_TEXTURE;
    st.alphaArg2 = D3DTA_CURRENT;
    std::fill(std::begin(st.bumpEnvMat), std::end(st.bumpEnvMat), 0.0f);
    // Each stage reads its own coordinate set by default: stage 2 uses set 2.
    st.texCoordIndex = i;
    st.textureTransformFlags = D3DTTFF_DISABLE;
    s.samplers[i] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE};
  }
  return s;
}

// Boolean states store value != 0, so 5 is kept as true. Enumerated states are checked first and
// left as they were when rejected.
HResult DeviceState::SetRenderState(RenderStateType type, uint32_t value) {
  DeviceState& s = *this;
  switch (type) {
    case D3DRS_ZENABLE:
      s.zEnable = value != 0;
      return D3D_OK;
    case D3DRS_ZWRITEENABLE:
      s.zWriteEnable = value != 0;
      return D3D_OK;
    case D3DRS_ALPHABLENDENABLE:
      s.alphaBlendEnable = value != 0;
      return D3D_OK;
    case D3DRS_LIGHTING:
      s.lighting = value != 0;
      return D3D_OK;
    case D3DRS_SCISSORTESTENABLE:
      s.scissorEnable = value != 0;
      return D3D_OK;
    case D3DRS_TEXTUREFACTOR:
      s.textureFactor = value;
      return D3D_OK;
    case D3DRS_SRCBLEND:
      if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
      s.srcBlend = value;
      return D3D_OK;
    case D3DRS_DESTBLEND:
      if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
      s.destBlend = value;
      return D3D_OK;
    case D3DRS_SEPARATEALPHABLENDENABLE:
      s.separateAlphaBlendEnable = value != 0;
      return D3D_OK;
    case D3DRS_SRCBLENDALPHA:
      if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
      s.srcBlendAlpha = value;
      return D3D_OK;
    case D3DRS_DESTBLENDALPHA:
      if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
      s.destBlendAlpha = value;
      return D3D_OK;
    case D3DRS_CULLMODE:
      if (value < D3DCULL_NONE || value > D3DCULL_CCW) return D3DERR_INVALIDCALL;
      s.cullMode = value;
      return D3D_OK;
  }
  // Render-state types not handled above are refused, even ones Direct3D 9 defines.
  return D3DERR_INVALIDCALL;
}

// Booleans read back as 0 or 1: setting D3DRS_ZENABLE to 5 reads back 1. On an unknown type *value
// is left untouched.
HResult DeviceState::GetRenderState(RenderStateType type, uint32_t* value) const {
  const DeviceState& s = *this;
  switch (type) {
    case D3DRS_ZENABLE:
      *value = s.zEnable;
      return D3D_OK;
    case D3DRS_ZWRITEENABLE:
      *value = s.zWriteEnable;
      return D3D_OK;
    case D3DRS_ALPHABLENDENABLE:
      *value = s.alphaBlendEnable;
      return D3D_OK;
    case D3DRS_LIGHTING:
      *value = s.lighting;
      return D3D_OK;
    case D3DRS_SCISSORTESTENABLE:
      *value = s.scissorEnable;
      return D3D_OK;
    case D3DRS_TEXTUREFACTOR:
      *value = s.textureFactor;
      return D3D_OK;
    case D3DRS_SRCBLEND:
      *value = s.srcBlend;
      return D3D_OK;
    case D3DRS_DESTBLEND:
      *value = s.destBlend;
      return D3D_OK;
    case D3DRS_SEPARATEALPHABLENDENABLE:
      *value = s.separateAlphaBlendEnable;
      return D3D_OK;
    case D3DRS_SRCBLENDALPHA:
      *value = s.srcBlendAlpha;
      return D3D_OK;
    case D3DRS_DESTBLENDALPHA:
      *value = s.destBlendAlpha;
      return D3D_OK;
    case D3DRS_CULLMODE:
      *value = s.cullMode;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

}  // namespace gk::gfx
