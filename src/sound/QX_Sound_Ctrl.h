#pragma once
// Sounds of a slide: the base of the MP3 and WAV sound constructors, and QX_Sound, the render object
// of both. A sound is enabled when its slide becomes current, follows its timeline every frame (it
// plays while the timeline says shown) and stops when the slide ends. It is never drawn.
#include <cstdint>
#include <memory>

#include "params/MediaParam.h"
#include "params/QX_ABObj.h"
#include "params/QX_ABObj_Constructor.h"

namespace gk {

class QX_Sound_Ctrl : public QX_ABObj_Constructor {
 public:
  QX_Sound_Ctrl();
  ~QX_Sound_Ctrl() override;

  // Loads the sound for the current audio device and applies its volume and balance.
  virtual void PrepareSound() = 0;
  virtual void StopSound() = 0;
  // Every frame while enabled: starts or stops the sound as the timeline's state says.
  virtual void UpdateSound(float time) = 0;

  // A clone of this constructor, prepared, owned by a QX_Sound.
  std::unique_ptr<QX_ABObj> CreateRenderObject() override;
  // The sound's picture in the authoring tool: "common_res.dll" 2016.
  void GetTextureSource(TextureSource& out, int32_t unused = 0) const override;

  const char16_t* ClassName() const override { return u"QX_Sound_Ctrl"; }
  // uint32 Volume, uint32 Balance; before version 3 int32 Mode and uint32 hidden durations Min and Max
  // in seconds, which go to the timeline; then the "QX_ABObj_Constructor" record (whose timeline, when
  // it has one, replaces those values).
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The timeline takes the sound's length (hundredths of a second): shown exactly that long, no fades.
  void ApplyLength(uint32_t hundredths);

  MediaParamT<uint32_t> volume{100};  // percent
  MediaParamT<uint32_t> balance{50};  // 0 left, 50 centre, 100 right
  // Version of the embedded "QX_Sound_Ctrl" record, written back as read.
  uint32_t soundCtrlVersion = 3;

 protected:
  QX_Sound_Ctrl(const QX_Sound_Ctrl& other);

  // Whether a sound that is not playing may start now, with `state` the timeline's state code. Shown,
  // it may; but in a cycling timeline (Mode 1) the shown phase lasts exactly as long as the sound, so a
  // sound that ended a frame before its phase does is not started a second time in that phase (it
  // would play again into the hidden phase, or be cut off there after a click).
  bool MayStart(int state) const;
  // Every frame, with the timeline's state code: any state but shown ends a shown phase.
  void NoteState(int state) {
    if (state != 0) startedThisPhase_ = false;
  }
  // Call when the sound starts, and when it is stopped from outside (the next start is then free).
  void MarkStarted() { startedThisPhase_ = true; }
  void ForgetStart() { startedThisPhase_ = false; }

 private:
  // The timeline fields of a record before version 3, kept to write them back as they were.
  int32_t oldMode_ = 0;
  uint32_t oldHiddenMin_ = 1;
  uint32_t oldHiddenMax_ = 1;
  uint32_t constructorVersion_ = 2;
  bool startedThisPhase_ = false;  // not copied: a clone starts fresh
};

// The render object of a sound: drives its own clone of the constructor.
class QX_Sound : public QX_ABObj {
 public:
  explicit QX_Sound(std::unique_ptr<QX_Sound_Ctrl> owner);

  void Render(QX_2D_Light&) override {}
  void SyncBounds() override {}
  // Disabling stops the sound.
  void SetEnabled(bool flag) override;
  int32_t Kind() const override { return 1; }
  void Advance(float time) override;

  QX_Sound_Ctrl& Sound() { return static_cast<QX_Sound_Ctrl&>(*owner_); }
};

}  // namespace gk
