#include "sound/QX_MP3_Constructor.h"

#include <vector>

#include "document/ClassRegistry.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/RegularFile.h"
#include "sound/SoundDevice.h"
#include "sound/SoundLength.h"
#include "sound/SoundLevels.h"

namespace gk {

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_MP3_Constructor, "QX_MP3_Constructor");

QX_MP3_Constructor::QX_MP3_Constructor() {
  recordVersion = 1;
}
QX_MP3_Constructor::~QX_MP3_Constructor() = default;

QX_MP3_Constructor::QX_MP3_Constructor(const QX_MP3_Constructor& other)
    : QX_Sound_Ctrl(other), soundFile(other.soundFile), buffer(other.buffer) {}

std::unique_ptr<QX_ABObj_Constructor> QX_MP3_Constructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_MP3_Constructor(*this));
}

void QX_MP3_Constructor::TransferBody(FieldIO& io, uint32_t version) {
  io.Blob("SoundFile", soundFile);
  TransferRecord(io, "base", u"QX_Sound_Ctrl", soundCtrlVersion,
                 [&](uint32_t v) { QX_Sound_Ctrl::TransferBody(io, v); });
}

void QX_MP3_Constructor::PrepareSound() {
  if (buffer) return;
  // The bytes the show carries; without them, only a regular file at the stored path.
  std::vector<uint8_t> fromPath;
  std::span<const uint8_t> bytes = soundFile.data;
  if (bytes.empty()) {
    std::string reason;
    if (soundFile.name.empty() || !ReadRegularFile(ToUtf8(soundFile.name), fromPath, reason)) return;
    bytes = fromPath;
  }
  AudioDevice* device = CurrentAudioDevice();
  if (device && device->HasDevice()) buffer = device->CreateSoundBuffer(bytes);
  // The timeline follows the sound's length whether or not anything is heard, so a silent run keeps
  // the same timing as an audible one.
  std::optional<uint32_t> length =
      buffer ? CompressedLengthHundredths(buffer->Duration()) : CompressedLengthHundredths(bytes);
  if (length) ApplyLength(*length);
  StopSound();
}

void QX_MP3_Constructor::StopSound() {
  if (buffer) buffer->Stop();
  ForgetStart();
}

void QX_MP3_Constructor::UpdateSound(float) {
  if (!buffer) return;
  const int state = Timeline().StateCode();
  NoteState(state);
  const bool playing = buffer->GetStatus() != 0;
  if (!playing && MayStart(state)) {
    // Shown and not playing: from the beginning, at this sound's volume and balance.
    buffer->SetVolume(Mp3SoundVolume(volume.value));
    buffer->SetPan(Mp3SoundBalance(balance.value));
    buffer->Play(false);
    MarkStarted();
  }
  if (state == 1) StopSound();
}

}  // namespace gk
