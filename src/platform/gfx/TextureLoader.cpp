#include "platform/gfx/TextureLoader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/image/Image.h"

namespace gk::gfx {
namespace {

std::mutex handlerMutex;
PictureProblemHandler problemHandler;

HResult Refuse(const std::string& why, std::string* reason) {
  if (reason) *reason = why;
  PictureProblemHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = problemHandler;
  }
  if (handler)
    handler(why);
  else
    std::fprintf(stderr, "%s: picture not shown: %s\n", program_invocation_short_name, why.c_str());
  return D3DERR_INVALIDCALL;
}

HResult FromImage(Device& device, const image::Image& image, uint32_t levels, TexturePtr* texture, ImageInfo* info,
                  std::string* reason) {
  TexturePtr result;
  HResult hr = device.CreateTexture(image.width, image.height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &result);
  if (Failed(hr) || !result)
    return Refuse("the rendering device cannot make a " + std::to_string(image.width) + " x " +
                      std::to_string(image.height) + " texture",
                  reason);
  LockedRect locked;
  hr = result->LockRect(0, &locked, nullptr, 0);
  if (Failed(hr)) return Refuse("the rendering device cannot fill the texture", reason);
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
                                      TexturePtr* texture, ImageInfo* info, std::string* reason) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  std::string why;
  auto image = image::Decode(bytes, &why);
  if (!image) return Refuse(why, reason);
  return FromImage(device, *image, levels, texture, info, reason);
}

HResult CreateTextureFromFile(Device& device, const std::string& path, uint32_t levels, TexturePtr* texture,
                              ImageInfo* info, std::string* reason) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  std::string why;
  auto image = image::Load(path, &why);
  if (!image) return Refuse(why, reason);
  return FromImage(device, *image, levels, texture, info, reason);
}

void SetPictureProblemHandler(PictureProblemHandler handler) {
  std::lock_guard lock(handlerMutex);
  problemHandler = std::move(handler);
}

}  // namespace gk::gfx
