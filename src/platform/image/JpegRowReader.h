#pragma once
// A JPEG picture read a band of rows at a time, through libjpeg-turbo's libjpeg interface, so that a
// large picture never needs all its pixels in memory at once (a texture is filled band by band). CMYK and
// YCCK pictures are converted to colour as they are read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace gk::image {

// Four-colour pixels (C, M, Y, K bytes) to B, G, R, A in place. `inverted`: the inks as Adobe's
// encoders store them, 255 for no ink.
void InksToBgra(uint8_t* pixels, size_t count, bool inverted);

class JpegRowReader {
 public:
  // Null, with the reason in *reason ("JPEG: ..."), for bytes that are no JPEG picture the decoder can
  // start on, or a picture over the size limits. The bytes must outlive the reader.
  static std::unique_ptr<JpegRowReader> Open(std::span<const uint8_t> bytes, std::string* reason);
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  // Rows read so far; the picture is whole when this is Height().
  uint32_t RowsRead() const { return rowsRead_; }

  // Reads the next `rows` rows (fewer at the bottom) into `out`, Width() * 4 bytes a row, each pixel as the
  // bytes B, G, R, A (alpha 255): the byte order of an A8R8G8B8 texel. Returns the rows read; 0 with the
  // reason when the data is damaged, as DecodeJpeg refuses it (a warning of the decoder stops the
  // picture), or when no row is left. After a failure the reader reads nothing more.
  uint32_t Read(uint8_t* out, uint32_t rows, std::string* reason);

 private:
  struct State;
  explicit JpegRowReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  uint32_t width_ = 0, height_ = 0, rowsRead_ = 0;
  bool failed_ = false;
};

}  // namespace gk::image
