#pragma once
// Values of the Direct3D-9-shaped device: result codes, state names and their values, formats, pools and
// the small description structs. The numeric values are those of Direct3D 9, so that numbers read from
// documents or written in the scene code mean the same thing here.
#include <cstdint>

namespace gk::gfx {

// ---- Result codes ---------------------------------------------------------------------------------------
using HResult = int32_t;

constexpr HResult D3D_OK = 0;
constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult D3DERR_DEVICELOST = static_cast<HResult>(0x88760868u);
constexpr HResult D3DERR_DEVICENOTRESET = static_cast<HResult>(0x88760869u);
constexpr HResult D3DERR_NOTAVAILABLE = static_cast<HResult>(0x8876086Au);
constexpr HResult D3DERR_INVALIDCALL = static_cast<HResult>(0x8876086Cu);
constexpr HResult D3DERR_OUTOFVIDEOMEMORY = static_cast<HResult>(0x8876017Cu);

inline bool Succeeded(HResult hr) {
  return hr >= 0;
}
inline bool Failed(HResult hr) {
  return hr < 0;
}

// ---- Render states --------------------------------------------------------------------------------------
enum RenderStateType : uint32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_LIGHTING = 137,           // kept, never lights: every caller draws unlit
  D3DRS_SCISSORTESTENABLE = 174,  // draws and clears touch only the scissor rectangle
  // While set, the alpha channel blends by the factors of its own two states; the colour keeps SRCBLEND and
  // DESTBLEND (premultiplied layers keep their coverage this way).
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
};

enum Blend : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

// Which winding is culled, as seen on the screen (y downwards).
enum Cull : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// ---- Texture-stage states -------------------------------------------------------------------------------
enum TextureStageStateType : uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,  // float bits, as Direct3D takes them
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
};

enum TextureOp : uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_BUMPENVMAP = 22,  // offsets the next stage's coordinates by this stage's V8U8 texture
};

// Stage arguments (the low bits) and the complement / alpha-replicate modifiers.
enum TextureArg : uint32_t {
  D3DTA_DIFFUSE = 0,
  D3DTA_CURRENT = 1,
  D3DTA_TEXTURE = 2,
  D3DTA_TFACTOR = 3,
  D3DTA_SELECTMASK = 0x0F,
  D3DTA_COMPLEMENT = 0x10,
  D3DTA_ALPHAREPLICATE = 0x20,
};

enum TextureTransformFlags : uint32_t {
  D3DTTFF_DISABLE = 0,
  D3DTTFF_COUNT1 = 1,
  D3DTTFF_COUNT2 = 2,
  D3DTTFF_COUNT3 = 3,
  D3DTTFF_COUNT4 = 4,
  D3DTTFF_PROJECTED = 256,
};

// ---- Sampler states -------------------------------------------------------------------------------------
enum SamplerStateType : uint32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
};

enum TextureAddress : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum TextureFilter : uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };

// ---- Transforms -----------------------------------------------------------------------------------------
enum TransformStateType : uint32_t {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_TEXTURE0 = 16,
  D3DTS_TEXTURE1 = 17,
  D3DTS_TEXTURE2 = 18,
  D3DTS_TEXTURE3 = 19,
  D3DTS_WORLD = 256,
};

// ---- Vertex formats (flexible vertex format bits) -------------------------------------------------------
enum Fvf : uint32_t {
  D3DFVF_XYZ = 0x002,
  D3DFVF_XYZRHW = 0x004,  // pre-transformed: x, y in pixels, z in [0, 1], reciprocal w
  D3DFVF_NORMAL = 0x010,
  D3DFVF_DIFFUSE = 0x040,  // A8R8G8B8
  D3DFVF_TEX0 = 0x000,
  D3DFVF_TEX1 = 0x100,
  D3DFVF_TEX2 = 0x200,
  D3DFVF_TEX3 = 0x300,
  D3DFVF_TEX4 = 0x400,
  D3DFVF_TEXCOUNT_MASK = 0xF00,
  D3DFVF_TEXCOUNT_SHIFT = 8,
};

// Size in bytes of one vertex of the format; 0 for a format the device does not draw.
uint32_t FvfStride(uint32_t fvf);

enum PrimitiveType : uint32_t { D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5 };

// ---- Resources ------------------------------------------------------------------------------------------
enum Format : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_V8U8 = 60,
  D3DFMT_D24S8 = 75,
  D3DFMT_INDEX16 = 101,
};

enum Pool : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

enum Usage : uint32_t { D3DUSAGE_RENDERTARGET = 0x1, D3DUSAGE_DEPTHSTENCIL = 0x2, D3DUSAGE_WRITEONLY = 0x8 };

enum ClearFlags : uint32_t { D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2, D3DCLEAR_STENCIL = 0x4 };

enum ResourceType : uint32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };

// Texture operation caps bit for bump-environment mapping.
constexpr uint32_t D3DTEXOPCAPS_BUMPENVMAP = 0x00200000;

struct SurfaceDesc {
  Format format = D3DFMT_UNKNOWN;
  ResourceType type = D3DRTYPE_SURFACE;
  uint32_t usage = 0;
  Pool pool = D3DPOOL_DEFAULT;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct LockedRect {
  int32_t pitch = 0;     // bytes per row
  void* bits = nullptr;  // row 0 is the top row
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What the device was made with and what Reset takes again. A width or height of 0 on a window means
// "the window's drawable size".
struct PresentParameters {
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  Format backBufferFormat = D3DFMT_X8R8G8B8;
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  Format autoDepthStencilFormat = D3DFMT_D24S8;
  uint32_t presentationInterval = 0;  // 0: as the driver likes, 1: wait for vertical sync
};

struct Caps {
  uint32_t textureOpCaps = 0;  // D3DTEXOPCAPS_* bits of the operations the device emulates
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxTextureBlendStages = 0;
  uint32_t maxSimultaneousTextures = 0;
};

// A8R8G8B8 from components, as the D3DCOLOR_ARGB macro packs them.
constexpr uint32_t ColorArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

}  // namespace gk::gfx
