#pragma once
// Textures from image bytes or files: JPEG, PNG and BMP (see image::Decode), one level, managed pool,
// A8R8G8B8, the image's own size. Bytes that do not decode whole, or a picture over the size limits,
// give no texture and D3DERR_INVALIDCALL; the reason goes to *reason and to the picture problem handler.
#include <cstdint>
#include <functional>
#include <memory>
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
                                      TexturePtr* texture, ImageInfo* info = nullptr,
                                      std::string* reason = nullptr);
[[nodiscard]] HResult CreateTextureFromFile(Device& device, const std::string& path, uint32_t levels,
                                            TexturePtr* texture, ImageInfo* info = nullptr,
                                            std::string* reason = nullptr);

// Pictures decoded on threads of their own, for textures that are made at once and filled when their
// pixels are ready (Device::CreatePendingTexture). A texture needed before a worker has started on it is
// decoded by the thread that needs it. Destroying the queue waits for the pictures being decoded; those
// not started are decoded by whoever needs them later.
class TextureDecodeQueue {
 public:
  // threads 0: no worker; pictures are decoded by RunNext or when needed.
  explicit TextureDecodeQueue(unsigned threads = 1);
  ~TextureDecodeQueue();
  TextureDecodeQueue(const TextureDecodeQueue&) = delete;
  TextureDecodeQueue& operator=(const TextureDecodeQueue&) = delete;

  // The A8R8G8B8 texels of the picture in `bytes` (of the size its header gives), decoded in the order
  // submitted.
  std::shared_ptr<PendingTexels> Submit(std::span<const uint8_t> bytes, uint32_t width, uint32_t height);
  // Decodes the first picture in the queue that nobody has started, on the calling thread, as a worker
  // does; false when there is none.
  bool RunNext();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared;
};

// As CreateTextureFromFileInMemory (one level), with the decoding left to `queue`: the texture comes back
// at once, of the size the picture's header gives, and is filled when its pixels are ready. Bytes without
// a readable header, or of a refused size, are decoded here and now. A picture that then fails to decode
// leaves a texture of zeros, and the reason goes to the picture problem handler when the texture is
// filled.
[[nodiscard]] HResult CreateTextureFromFileInMemoryLater(Device& device, std::span<const uint8_t> bytes,
                                                         TextureDecodeQueue& queue, TexturePtr* texture,
                                                         ImageInfo* info = nullptr);

// Told once for every picture that gives no texture, with the reason. By default one line on standard
// error; an empty function restores that.
using PictureProblemHandler = std::function<void(const std::string& reason)>;
void SetPictureProblemHandler(PictureProblemHandler handler);
// Tells the handler of a picture that gives no texture for a reason found elsewhere (a link to a picture
// the show does not carry).
void ReportPictureProblem(const std::string& reason);

}  // namespace gk::gfx
