/*
 * File helpers shared by every device: read the file as a regular file, then hand its bytes to the
 * device's PlayMusic or CreateSoundBuffer.
 */
#include "platform/audio/AudioDevice.h"

#include <vector>

#include "platform/audio/RegularFile.h"

namespace gk {

bool AudioDevice::PlayMusicFile(const std::filesystem::path& path, std::string* reason) {
  // Without a device the file is not even read, as every call then succeeds.
  if (!HasDevice()) return true;
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadRegularFile(path, bytes, why)) {
    // A failed file leaves no older music playing, as bad bytes would.
    StopMusic();
    if (reason) *reason = why;
    return false;
  }
  return PlayMusic(bytes, reason);
}

std::shared_ptr<SoundBuffer> AudioDevice::CreateSoundBufferFromFile(const std::filesystem::path& path,
                                                                    std::string* reason) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadRegularFile(path, bytes, why)) {
    // Without a device an unreadable file still yields the buffer that empty bytes give.
    if (!HasDevice()) return CreateSoundBuffer({}, reason);
    if (reason) *reason = why;
    return nullptr;
  }
  return CreateSoundBuffer(bytes, reason);
}

}  // namespace gk
