/*
 * Builds a 44-byte RIFF WAVE header, then appends the 16-bit samples, all little-endian. The
 * result is written to a sibling file with a .part suffix, which is then renamed onto the target.
 */
#include "platform/audio/WavWriter.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace gk {
namespace {

// Writes the low byte first; only the low 16 bits of v are written.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}
void PutId(std::vector<uint8_t>& out, const char* id) {
  out.insert(out.end(), id, id + 4);
}

}  // namespace

std::vector<uint8_t> EncodeWav16(std::span<const int16_t> samples, int channels, int sampleRate) {
  // Each sample takes two bytes: 10 stereo frames are 20 samples and 40 data bytes, so the RIFF
  // size below is 36 + 40 = 76, which counts everything after the first 8 bytes.
  uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
  std::vector<uint8_t> out;
  out.reserve(44 + dataSize);
  PutId(out, "RIFF");
  Put32(out, 36 + dataSize);
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(channels));
  Put32(out, static_cast<uint32_t>(sampleRate));
  Put32(out, static_cast<uint32_t>(sampleRate) * blockAlign);
  Put16(out, blockAlign);
  Put16(out, 16);
  PutId(out, "data");
  Put32(out, dataSize);
  // The cast keeps the two's-complement bits, so -1 is written as the bytes FF FF.
  for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWavFile(const std::filesystem::path& path, std::span<const int16_t> samples, int channels,
                  int sampleRate, std::string* reason) {
  std::vector<uint8_t> bytes = EncodeWav16(samples, channels, sampleRate);
  std::filesystem::path temp = path;
  temp += ".part";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (file)
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file || !file.flush()) {
      if (reason) *reason = "cannot write " + temp.string();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  if (error) {
    if (reason) *reason = "cannot replace " + path.string() + ": " + error.message();
    // The rename failure is already in reason; error is reused here only so that a failing removal
    // throws nothing.
    std::filesystem::remove(temp, error);
    return false;
  }
  return true;
}

}  // namespace gk
