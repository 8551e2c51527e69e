#pragma once
// An MP3 sound of a slide: the file travels inside the record (its bytes and the path it had). Shown,
// it plays to its end and starts again from the beginning; hidden, it stops at once.
#include <memory>

#include "document/ArchiveTypes.h"
#include "sound/QX_Sound_Ctrl.h"

namespace gk {

class SoundBuffer;

class QX_MP3_Constructor : public QX_Sound_Ctrl {
 public:
  QX_MP3_Constructor();
  ~QX_MP3_Constructor() override;

  // Decodes the file for the current audio device and sets the timeline to its length.
  void PrepareSound() override;
  void StopSound() override;
  void UpdateSound(float time) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  const char16_t* ClassName() const override { return u"QX_MP3_Constructor"; }
  // The blob SoundFile (uint32 size, the bytes, the path string), then the "QX_Sound_Ctrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The file's bytes (none when only the path was stored) and its original path.
  QX_Blob soundFile;
  // The decoded sound on the current audio device; null until prepared, and when it is silent.
  std::shared_ptr<SoundBuffer> buffer;

 protected:
  QX_MP3_Constructor(const QX_MP3_Constructor& other);
};

}  // namespace gk
