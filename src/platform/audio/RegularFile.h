#pragma once
// Reads a music or sound file that a show names by path. Only a regular file is read: a device, a pipe,
// a socket or a directory at that path is refused without blocking on it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gk {

inline constexpr uint64_t kMaxAudioFileBytes = uint64_t{512} << 20;

bool ReadRegularFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& reason,
                     uint64_t maxBytes = kMaxAudioFileBytes);

}  // namespace gk
