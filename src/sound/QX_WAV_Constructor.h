#pragma once
// A WAV sound of a slide: the WAV file is a record of the document's resource table, found by its file
// link. Shown, it starts; with an always-visible timeline (Mode 0) it loops until its slide ends,
// otherwise it plays once per shown phase and a started playback is let finish.
#include <memory>

#include "params/QX_FileLink3.h"
#include "sound/QX_Sound_Ctrl.h"

namespace gk {

class SoundBuffer;

class QX_WAV_Constructor : public QX_Sound_Ctrl {
 public:
  QX_WAV_Constructor();
  ~QX_WAV_Constructor() override;

  // Loads the buffer once (clones share it), then sets its volume and pan.
  void PrepareSound() override;
  void StopSound() override;
  void UpdateSound(float time) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  const char16_t* ClassName() const override { return u"QX_WAV_Constructor"; }
  // The file link WaveLink (string, int64 stamp), then the "QX_Sound_Ctrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  QX_FileLink3 waveLink;
  // The decoded samples on the current audio device; null until loaded, and when the sound is silent.
  std::shared_ptr<SoundBuffer> buffer;

 protected:
  QX_WAV_Constructor(const QX_WAV_Constructor& other);

 private:
  void Load();
};

}  // namespace gk
