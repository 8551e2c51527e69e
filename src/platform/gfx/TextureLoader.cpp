#include "platform/gfx/TextureLoader.h"

#include <cstring>

#include "platform/image/Image.h"

namespace gk::gfx {
namespace {

HResult FromImage(Device& device, const image::Image& image, uint32_t levels, TexturePtr* texture, ImageInfo* info) {
  TexturePtr result;
  HResult hr = device.CreateTexture(image.width, image.height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &result);
  if (Failed(hr)) return hr;
  LockedRect locked;
  hr = result->LockRect(0, &locked, nullptr, 0);
  if (Failed(hr)) return hr;
  // RGBA bytes to A8R8G8B8 words (bytes B, G, R, A).
  auto* out = static_cast<uint8_t*>(locked.bits);
  const uint8_t* in = image.rgba.data();
  const size_t texels = size_t(image.width) * image.height;
  for (size_t i = 0; i < texels; ++i, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
  result->UnlockRect(0);
  if (info) *info = {image.width, image.height};
  *texture = std::move(result);
  return D3D_OK;
}

}  // namespace

HResult CreateTextureFromFileInMemory(Device& device, std::span<const uint8_t> bytes, uint32_t levels,
                                      TexturePtr* texture, ImageInfo* info) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  auto image = image::Decode(bytes);
  if (!image) return D3DERR_INVALIDCALL;
  return FromImage(device, *image, levels, texture, info);
}

HResult CreateTextureFromFile(Device& device, const std::string& path, uint32_t levels, TexturePtr* texture,
                              ImageInfo* info) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  auto image = image::Load(path);
  if (!image) return D3DERR_INVALIDCALL;
  return FromImage(device, *image, levels, texture, info);
}

}  // namespace gk::gfx
