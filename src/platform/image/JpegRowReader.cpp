#include "platform/image/JpegRowReader.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/image/PictureLimits.h"

namespace gk::image {

void InksToBgra(uint8_t* pixels, size_t count, bool inverted) {
  for (size_t i = 0; i < count; ++i, pixels += 4) {
    // The light each ink lets through, times what the black lets through.
    unsigned c = pixels[0], m = pixels[1], y = pixels[2], k = pixels[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    pixels[0] = uint8_t((y * k + 127) / 255);
    pixels[1] = uint8_t((m * k + 127) / 255);
    pixels[2] = uint8_t((c * k + 127) / 255);
    pixels[3] = 255;
  }
}

// The decoder reports errors by calling back; the call-backs jump back to the function that called into
// it. The functions with a jump target below hold no object with a destructor, so the jump skips none.
struct JpegRowReader::State {
  struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
  };
  // A progressive picture with more scans than this is refused rather than decoded for minutes.
  static constexpr int kMaxScans = 500;

  jpeg_decompress_struct info{};
  Errors errors{};
  jpeg_progress_mgr progress{};
  bool created = false, finished = false;

  ~State() {
    if (created) jpeg_destroy_decompress(&info);
  }

  static void Stop(j_common_ptr common) {
    auto* errors = reinterpret_cast<Errors*>(common->err);
    (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
  }
  // Warnings (level < 0) mean missing or damaged data: the picture would be partly grey, so they stop it.
  // Trace messages (level >= 0) are ignored.
  static void Message(j_common_ptr common, int level) {
    if (level < 0) Stop(common);
  }
  static void Progress(j_common_ptr common) {
    if (!common->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans) {
      auto* errors = reinterpret_cast<Errors*>(common->err);
      std::snprintf(errors->message, sizeof errors->message, "the picture has more than %d scans", kMaxScans);
      std::longjmp(errors->jump, 1);
    }
  }

  bool ReadHeader(const uint8_t* data, unsigned long size) {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = Stop;
    errors.manager.emit_message = Message;
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&info);
    created = true;
    progress.progress_monitor = Progress;
    info.progress = &progress;
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    return true;
  }

  // Four-colour pictures (CMYK, and YCCK, which the decoder turns into CMYK) come out as their ink
  // values and are converted to BGRA row by row; the decoder converts to RGB from nothing else.
  bool Inks() const { return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK; }
  // Photoshop and the encoders that follow it store the inks inverted (255: no ink), and mark their
  // files with an Adobe segment; a file without one holds them plain.
  bool InvertedInks() const { return info.saw_Adobe_marker != 0; }

  bool Start() {
    if (setjmp(errors.jump)) return false;
    info.out_color_space = Inks() ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    return true;
  }

  // Rows into the given row pointers; -1 when the decoder stopped.
  int ReadRows(JSAMPROW* rows, uint32_t count) {
    if (setjmp(errors.jump)) return -1;
    uint32_t done = 0;
    while (done < count && info.output_scanline < info.output_height)
      done += jpeg_read_scanlines(&info, rows + done, count - done);
    if (info.output_scanline == info.output_height && !finished) {
      finished = true;
      jpeg_finish_decompress(&info);
    }
    return static_cast<int>(done);
  }
};

JpegRowReader::JpegRowReader(std::unique_ptr<State> state) : state_(std::move(state)) {
  width_ = state_->info.output_width;
  height_ = state_->info.output_height;
}

JpegRowReader::~JpegRowReader() = default;

std::unique_ptr<JpegRowReader> JpegRowReader::Open(std::span<const uint8_t> bytes, std::string* reason) {
  auto fail = [reason](const std::string& why) {
    if (reason) *reason = "JPEG: " + why;
    return nullptr;
  };
  if (bytes.size() > static_cast<size_t>(LONG_MAX) || bytes.size() > ULONG_MAX)
    return fail("the picture is too large");
  auto state = std::make_unique<State>();
  if (!state->ReadHeader(bytes.data(), static_cast<unsigned long>(bytes.size())))
    return fail(state->errors.message);
  // The size is checked before the decoder allocates anything for the pixels.
  std::string why;
  if (!CheckPictureSize(state->info.image_width, state->info.image_height, &why)) return fail(why);
  if (!state->Start()) return fail(state->errors.message);
  if (state->info.output_components != 4) return fail("unexpected pixel layout from the decoder");
  return std::unique_ptr<JpegRowReader>(new JpegRowReader(std::move(state)));
}

uint32_t JpegRowReader::Read(uint8_t* out, uint32_t rows, std::string* reason) {
  if (failed_ || rowsRead_ >= height_ || rows == 0) {
    if (reason) *reason = failed_ ? "JPEG: the picture was refused before" : "JPEG: no rows left";
    return 0;
  }
  if (rows > height_ - rowsRead_) rows = height_ - rowsRead_;
  const size_t stride = size_t(width_) * 4;
  std::vector<JSAMPROW> pointers(rows);
  for (uint32_t i = 0; i < rows; ++i) pointers[i] = out + i * stride;
  const int read = state_->ReadRows(pointers.data(), rows);
  if (read <= 0) {
    failed_ = true;
    if (reason)
      *reason = read < 0 ? "JPEG: " + std::string(state_->errors.message) : "JPEG: the picture ended early";
    return 0;
  }
  if (state_->Inks()) InksToBgra(out, size_t(read) * width_, state_->InvertedInks());
  rowsRead_ += uint32_t(read);
  return uint32_t(read);
}

}  // namespace gk::image
