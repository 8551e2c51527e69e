/*
 * Implements the WAV sound constructor. Its file link is read and written ahead of the
 * QX_Sound_Ctrl record. The first PrepareSound looks the file up in the document's resources and
 * makes the buffer. Each frame, UpdateSound compares the timeline's state with the buffer's status
 * to start or stop it.
 */
#include "sound/QX_WAV_Constructor.h"

#include "document/ClassRegistry.h"
#include "document/QX_DocResManager.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/WavParser.h"
#include "sound/SoundDevice.h"
#include "sound/SoundLength.h"
#include "sound/SoundLevels.h"

namespace gk {

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_WAV_Constructor, "QX_WAV_Constructor");

QX_WAV_Constructor::QX_WAV_Constructor() {
  recordVersion = 1;
}
QX_WAV_Constructor::~QX_WAV_Constructor() = default;

QX_WAV_Constructor::QX_WAV_Constructor(const QX_WAV_Constructor& other)
    : QX_Sound_Ctrl(other), waveLink(other.waveLink), buffer(other.buffer) {}

std::unique_ptr<QX_ABObj_Constructor> QX_WAV_Constructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_WAV_Constructor(*this));
}

void QX_WAV_Constructor::TransferBody(FieldIO& io, uint32_t version) {
  waveLink.Transfer(io, "WaveLink");
  TransferRecord(io, "base", u"QX_Sound_Ctrl", soundCtrlVersion,
                 [&](uint32_t v) { QX_Sound_Ctrl::TransferBody(io, v); });
}

void QX_WAV_Constructor::Load() {
  QX_DocResManager* resources = QX_DocResManager::Current();
  // Each early return leaves buffer null, so the next PrepareSound tries the load again.
  if (!resources || waveLink.Empty()) return;
  const ResourceRecord* record = resources->GetRecords(waveLink.key);
  if (!record) return;
  // What the parser rejects stays silent, with or without an audio device.
  WavParseResult wav = ParseWav(record->data);
  if (!wav) return;
  // The length is applied before the device check, so even a silent show times the slide by the
  // sound.
  if (auto length = WavLengthHundredths(wav)) ApplyLength(*length);
  // The buffer is made from the whole resource bytes, not from the parsed samples.
  if (AudioDevice* device = CurrentAudioDevice()) buffer = device->CreateSoundBuffer(record->data);
}

void QX_WAV_Constructor::PrepareSound() {
  if (!buffer) Load();
  if (!buffer) return;
  buffer->SetVolume(WavSoundVolume(volume.value));
  buffer->SetPan(WavSoundPan(balance.value));
}

void QX_WAV_Constructor::StopSound() {
  if (buffer) buffer->Stop();
  ForgetStart();
}

void QX_WAV_Constructor::UpdateSound(float) {
  if (!buffer) return;
  const int state = Timeline().StateCode();
  // NoteState runs before the start check, so a hidden frame between two shown phases frees the
  // next start.
  NoteState(state);
  const uint32_t status = buffer->GetStatus();
  if (status & DSBSTATUS_PLAYING) {
    // Hidden: a loop stops at once, a single playback is let finish.
    if (state == 1 && (status & DSBSTATUS_LOOPING)) buffer->Stop();
  } else if (MayStart(state)) {
    // Always shown: loops until the slide ends. Otherwise once, and again if it ends while shown.
    buffer->Play(Timeline().mode.value == 0);
    MarkStarted();
  }
}

}  // namespace gk
