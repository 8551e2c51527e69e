// Picture decoding: a 3840 × 2160 JPEG and PNG from memory to RGBA, the work done for every slide
// picture when a show loads.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdint>
#include <vector>

#include "platform/image/Image.h"

namespace {

// The size of the encoded picture and of the decoded output that the throughput counter below
// assumes.
constexpr uint32_t kWidth = 3840, kHeight = 2160;

// Smooth gradients with some detail, so that both encoders have real work to do.
std::vector<uint8_t> Pixels() {
  // Three bytes per pixel, tightly packed: 3840 x 2160 x 3 = 24,883,200 bytes.
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgb[(size_t{y} * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      // Blue alternates 0 and 120 over 64-pixel squares, plus (x ^ y) % 40, so it peaks at 159; at
      // x = 64, y = 0 it is 120 + 24 = 144.
      p[2] = static_cast<uint8_t>(((x / 64 + y / 64) % 2) * 120 + (x ^ y) % 40);
    }
  return rgb;
}

// Appends each chunk the stb writer hands over to the vector passed as context.
void Sink(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    auto image = gk::image::Decode(bytes);
    if (!image) state.SkipWithError("picture did not decode");
    benchmark::DoNotOptimize(image);
  }
  // Counts decoded RGBA bytes, 33,177,600 per iteration, not the file's bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t{kWidth} * kHeight * 4);
  state.counters["file MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_DecodeJpeg4K(benchmark::State& state) {
  // Encoded once, on the first call, before the timed loop, at JPEG quality 90.
  static const std::vector<uint8_t> jpeg = [] {
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(Sink, &out, kWidth, kHeight, 3, Pixels().data(), 90);
    return out;
  }();
  Decode(state, jpeg);
}
BENCHMARK(BM_DecodeJpeg4K)->Unit(benchmark::kMillisecond);

void BM_DecodePng4K(benchmark::State& state) {
  static const std::vector<uint8_t> png = [] {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(Sink, &out, kWidth, kHeight, 3, Pixels().data(), kWidth * 3);
    return out;
  }();
  Decode(state, png);
}
BENCHMARK(BM_DecodePng4K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
