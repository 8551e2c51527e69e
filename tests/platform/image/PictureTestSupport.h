#pragma once
// Shared pieces of the picture tests: fixture files, a builder of small BMP files and JPEG pictures of any
// size.
#include <turbojpeg.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gk::image::testing {

inline std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream in(std::string(GK_TEST_FIXTURES) + "/pictures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP file with a 40-byte header (or a 12-byte OS/2 header), then `extra` (masks or palette), then
// the pixel rows as given.
inline std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                                const std::vector<uint8_t>& extra, const std::vector<uint8_t>& pixels,
                                bool os2 = false) {
  const uint32_t header = os2 ? 12 : 40;
  std::vector<uint8_t> b(14 + header);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 10, uint32_t(14 + header + extra.size()));
  Put32(b, 14, header);
  if (os2) {
    Put16(b, 18, uint32_t(width)), Put16(b, 20, uint32_t(height)), Put16(b, 22, 1), Put16(b, 24, bits);
  } else {
    Put32(b, 18, uint32_t(width)), Put32(b, 22, uint32_t(height)), Put16(b, 26, 1), Put16(b, 28, bits);
    Put32(b, 30, compression);
  }
  b.insert(b.end(), extra.begin(), extra.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  Put32(b, 2, uint32_t(b.size()));
  return b;
}

// A JPEG picture of smooth gradients with fine detail (so that every band of rows differs): colour
// with 4:2:0 chroma, or grey; flags: TurboJPEG flags (TJFLAG_PROGRESSIVE for a progressive picture).
inline std::vector<uint8_t> Jpeg(int width, int height, bool grey = false, int flags = 0) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = uint8_t(x * 255 / width), p[1] = uint8_t(y * 255 / height),
      p[2] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, grey ? TJSAMP_GRAY : TJSAMP_420,
              90, flags);
  std::vector<uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return bytes;
}

}  // namespace gk::image::testing
