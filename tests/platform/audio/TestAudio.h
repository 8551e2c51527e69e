#pragma once
// Small sound fixtures made in the test: tones, RIFF files with any chunks, levels of PCM.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/WavWriter.h"

namespace gk::test {

struct RiffChunk {
  std::string id;  // four characters
  std::vector<uint8_t> body;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A "fmt " body; avgBytes and blockAlign default to what the other fields imply.
inline std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                    std::optional<uint32_t> avgBytes = {},
                                    std::optional<uint16_t> blockAlign = {}) {
  uint16_t align = blockAlign.value_or(static_cast<uint16_t>(channels * bits / 8));
  std::vector<uint8_t> body;
  Put16(body, tag);
  Put16(body, channels);
  Put32(body, rate);
  Put32(body, avgBytes.value_or(rate * align));
  Put16(body, align);
  Put16(body, bits);
  return body;
}

// "RIFF" + size + form + chunks (odd bodies padded unless padLast is false for the last one).
inline std::vector<uint8_t> Riff(const std::vector<RiffChunk>& chunks, std::string form = "WAVE",
                                 std::optional<uint32_t> riffSize = {}, bool padLast = true,
                                 std::optional<uint32_t> lastChunkSize = {}) {
  std::vector<uint8_t> body(form.begin(), form.end());
  for (size_t i = 0; i < chunks.size(); ++i) {
    const RiffChunk& c = chunks[i];
    bool last = i + 1 == chunks.size();
    body.insert(body.end(), c.id.begin(), c.id.end());
    Put32(body, last && lastChunkSize ? *lastChunkSize : static_cast<uint32_t>(c.body.size()));
    body.insert(body.end(), c.body.begin(), c.body.end());
    if ((c.body.size() & 1) && (padLast || !last)) body.push_back(0);
  }
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  Put32(out, riffSize.value_or(static_cast<uint32_t>(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A sine tone, interleaved over `channels` (every channel the same).
inline std::vector<int16_t> Tone(double frequency, double seconds, int rate, double amplitude,
                                 int channels = 1) {
  size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> samples;
  samples.reserve(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    double v = amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(std::lround(v * 32767)));
  }
  return samples;
}

inline std::vector<uint8_t> ToneWav(double frequency, double seconds, double amplitude = 0.5,
                                    int rate = 22050, int channels = 1) {
  return EncodeWav16(Tone(frequency, seconds, rate, amplitude, channels), channels, rate);
}

// Root mean square of one channel of interleaved stereo 16-bit PCM, over frames [first, first+count),
// as a fraction of full scale.
inline double Rms(std::span<const int16_t> stereo, int channel, size_t first = 0, size_t count = SIZE_MAX) {
  size_t frames = stereo.size() / 2;
  if (first >= frames) return 0;
  count = std::min(count, frames - first);
  double sum = 0;
  for (size_t i = first; i < first + count; ++i) {
    double v = stereo[2 * i + static_cast<size_t>(channel)] / 32768.0;
    sum += v * v;
  }
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

// A file of tests/fixtures/audio.
inline std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream file(std::filesystem::path(GK_TEST_FIXTURES) / "audio" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace gk::test
