#pragma once
// Textures from image bytes or files: JPEG, PNG and BMP (see image::Decode), one level, managed pool,
// A8R8G8B8, the image's own size. Bytes that do not decode whole, or a picture over the size limits,
// give no texture and D3DERR_INVALIDCALL; the reason goes to *reason and to the picture problem handler.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/gfx/Device.h"

namespace gk::gfx {

struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
};

// levels: 1 (0 makes a full mip chain).
HResult CreateTextureFromFileInMemory(Device& device, std::span<const uint8_t> bytes, uint32_t levels,
                                      TexturePtr* texture, ImageInfo* info = nullptr, std::string* reason = nullptr);
HResult CreateTextureFromFile(Device& device, const std::string& path, uint32_t levels, TexturePtr* texture,
                              ImageInfo* info = nullptr, std::string* reason = nullptr);

// Told once for every picture that gives no texture, with the reason. By default one line on standard
// error; an empty function restores that.
using PictureProblemHandler = std::function<void(const std::string& reason)>;
void SetPictureProblemHandler(PictureProblemHandler handler);

}  // namespace gk::gfx
