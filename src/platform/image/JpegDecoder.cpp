#include "platform/image/JpegDecoder.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>
#include <new>
#include <utility>

#include "platform/image/JpegRowReader.h"
#include "platform/image/PictureLimits.h"

namespace gk::image {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

bool Fail(std::string* reason, const std::string& why) {
  if (reason) *reason = "JPEG: " + why;
  return false;
}

// Opens a decompressor and reads the header; false with the reason otherwise.
bool OpenAndReadHeader(std::span<const uint8_t> bytes, Handle* handle, int* width, int* height,
                       std::string* reason, int* colorspace = nullptr) {
  if (bytes.size() > static_cast<size_t>(LONG_MAX) || bytes.size() > ULONG_MAX)
    return Fail(reason, "the picture is too large");
  handle->reset(tjInitDecompress());
  if (!*handle) return Fail(reason, std::string("cannot start the decoder: ") + tjGetErrorStr2(nullptr));
  int subsampling = 0, space = 0;
  if (tjDecompressHeader3(handle->get(), bytes.data(), static_cast<unsigned long>(bytes.size()), width,
                          height, &subsampling, &space) != 0)
    return Fail(reason, tjGetErrorStr2(handle->get()));
  if (*width < 0 || *height < 0) return Fail(reason, "negative picture size");
  if (colorspace) *colorspace = space;
  return true;
}

// A CMYK or YCCK picture, whole, through the row reader.
std::optional<Image> DecodeInks(std::span<const uint8_t> bytes, std::string* reason) {
  auto rows = JpegRowReader::Open(bytes, reason);
  if (!rows) return std::nullopt;
  Image image;
  image.width = rows->Width();
  image.height = rows->Height();
  try {
    image.rgba.resize(size_t{image.width} * image.height * 4);
  } catch (const std::bad_alloc&) {
    Fail(reason, "not enough memory for the pixels");
    return std::nullopt;
  }
  const size_t stride = size_t{image.width} * 4;
  while (rows->RowsRead() < rows->Height())
    if (rows->Read(image.rgba.data() + rows->RowsRead() * stride, rows->Height() - rows->RowsRead(),
                   reason) == 0)
      return std::nullopt;
  for (size_t i = 0; i < image.rgba.size(); i += 4)
    std::swap(image.rgba[i], image.rgba[i + 2]);  // BGRA to RGBA
  return image;
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool ReadJpegSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height, std::string* reason) {
  Handle handle;
  int w = 0, h = 0;
  if (!OpenAndReadHeader(bytes, &handle, &w, &h, reason)) return false;
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* reason) {
  Handle handle;
  int w = 0, h = 0, colorspace = 0;
  if (!OpenAndReadHeader(bytes, &handle, &w, &h, reason, &colorspace)) return std::nullopt;
  // TurboJPEG gives four-colour pictures only as inks: the row reader converts them to colour.
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) return DecodeInks(bytes, reason);
  std::string why;
  if (!CheckPictureSize(static_cast<uint32_t>(w), static_cast<uint32_t>(h), &why)) {
    Fail(reason, why);
    return std::nullopt;
  }
  Image image;
  image.width = static_cast<uint32_t>(w);
  image.height = static_cast<uint32_t>(h);
  try {
    image.rgba.resize(size_t{image.width} * image.height * 4);
  } catch (const std::bad_alloc&) {
    Fail(reason, "not enough memory for the pixels");
    return std::nullopt;
  }
  // Warnings stop the decode: they mean missing or damaged data, and the picture would be partly grey.
  // Progressive pictures with an absurd number of scans are refused rather than decoded for minutes.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), image.rgba.data(),
                    w, 0, h, TJPF_RGBA, flags) != 0) {
    Fail(reason, tjGetErrorStr2(handle.get()));
    return std::nullopt;
  }
  return image;
}

}  // namespace gk::image
