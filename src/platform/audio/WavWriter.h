#pragma once
// Writes 16-bit PCM as a canonical RIFF WAVE file ("fmt " of 16 bytes, then "data").
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace gk {

// Interleaved 16-bit samples, channels 1 or 2.
std::vector<uint8_t> EncodeWav16(std::span<const int16_t> samples, int channels, int sampleRate);

// Writes next to the target and renames over it, so a reader never sees half a file. False with a
// reason when the file cannot be written.
bool WriteWavFile(const std::filesystem::path& path, std::span<const int16_t> samples, int channels,
                  int sampleRate, std::string* reason = nullptr);

}  // namespace gk
