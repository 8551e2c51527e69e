/*
 * Silences ALSA's library messages with a do-nothing handler, and looks for a sound card by
 * listing /dev/snd for names starting with pcm.
 */
#include "platform/audio/QuietAlsa.h"

#include <alsa/asoundlib.h>

#include <filesystem>
#include <system_error>

namespace gk {

namespace {

void DropMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaMessages() {
  snd_lib_error_set_handler(&DropMessage);
}

bool AnySoundCard() {
  std::error_code error;
  // A missing or unreadable /dev/snd sets the error code and yields no entries, so the answer is
  // false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
  }
  return false;
}

}  // namespace gk
