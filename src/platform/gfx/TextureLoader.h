#pragma once
// Textures from image bytes or files: PNG, JPEG, BMP, TGA and GIF (first frame), one level, managed pool,
// A8R8G8B8, the image's own size. Bytes that do not decode give no texture and D3DERR_INVALIDCALL.
#include <cstdint>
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
                                      TexturePtr* texture, ImageInfo* info = nullptr);
HResult CreateTextureFromFile(Device& device, const std::string& path, uint32_t levels, TexturePtr* texture,
                              ImageInfo* info = nullptr);

}  // namespace gk::gfx
