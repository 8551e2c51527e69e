/*
 * Implements the sound constructor base and its render object. A render object owns a prepared
 * clone and passes its enable and per-frame calls to that clone's StopSound and UpdateSound, which
 * subclasses implement. Records before version 3 carry timeline fields; these are moved into the
 * timeline when read and kept so they can be written back.
 */
#include "sound/QX_Sound_Ctrl.h"

#include <limits>

#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "params/QX_FileLink3.h"

namespace gk {
namespace {

// Seconds to hundredths, saturating instead of wrapping on absurd values.
uint32_t Hundredths(uint32_t seconds) {
  // Example: kMax / 100 is 42949672, so 42949672 s gives 4294967200, while 42949673 s already
  // gives kMax.
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  return seconds > kMax / 100 ? kMax : seconds * 100;
}

const QX_ImageFileLink& SoundPicture() {
  // A function-local static is built on the first call, so the pointer handed out in TextureSource
  // stays valid for the rest of the run.
  static const QX_ImageFileLink link(u"common_res.dll", 2016);
  return link;
}

}  // namespace

QX_Sound_Ctrl::QX_Sound_Ctrl() = default;
QX_Sound_Ctrl::~QX_Sound_Ctrl() = default;

QX_Sound_Ctrl::QX_Sound_Ctrl(const QX_Sound_Ctrl& other)
    : QX_ABObj_Constructor(other),
      volume(other.volume),
      balance(other.balance),
      soundCtrlVersion(other.soundCtrlVersion),
      oldMode_(other.oldMode_),
      oldHiddenMin_(other.oldHiddenMin_),
      oldHiddenMax_(other.oldHiddenMax_),
      constructorVersion_(other.constructorVersion_) {}

std::unique_ptr<QX_ABObj> QX_Sound_Ctrl::CreateRenderObject() {
  // Clones of a sound constructor are sound constructors.
  std::unique_ptr<QX_Sound_Ctrl> copy(static_cast<QX_Sound_Ctrl*>(Clone().release()));
  auto object = std::make_unique<QX_Sound>(std::move(copy));
  // Preparation runs on the clone that the render object now owns, so whatever it loads belongs to
  // the clone and its later copies, not to this constructor.
  object->Sound().PrepareSound();
  return object;
}

void QX_Sound_Ctrl::GetTextureSource(TextureSource& out, int32_t) const {
  out = TextureSource{};
  out.link = &SoundPicture();
  out.sourceKind = 0;
  out.flag = false;
  out.frameFraction = 1.0f;
}

void QX_Sound_Ctrl::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "Volume", volume);
  TransferValue(io, "Balance", balance);
  if (version < 3) {
    io.Int("Mode", oldMode_);
    io.UInt("HiddenMinSeconds", oldHiddenMin_);
    io.UInt("HiddenMaxSeconds", oldHiddenMax_);
    if (io.Reading()) {
      QX_TimeLineControl& timeline = Timeline();
      timeline.mode.SetValue(oldMode_);
      // Seconds become hundredths here: a stored 5 gives 500.
      timeline.hiddenDuration.min.SetValue(Hundredths(oldHiddenMin_));
      timeline.hiddenDuration.max.SetValue(Hundredths(oldHiddenMax_));
    }
  }
  TransferRecord(io, "base", u"QX_ABObj_Constructor", constructorVersion_,
                 [&](uint32_t v) { QX_ABObj_Constructor::TransferBody(io, v); });
}

void QX_Sound_Ctrl::ApplyLength(uint32_t hundredths) {
  QX_TimeLineControl& timeline = Timeline();
  timeline.shownDuration.max.SetValue(hundredths);
  timeline.shownDuration.min.SetValue(hundredths);
  timeline.fadeOutTime.SetValue(0);
  timeline.fadeInTime.SetValue(0);
}

bool QX_Sound_Ctrl::MayStart(int state) const {
  // Example: in Mode 1, after MarkStarted the sound cannot start again until NoteState sees a
  // state other than shown; in any other mode, being shown is enough.
  return state == 0 && (Timeline().mode.value != 1 || !startedThisPhase_);
}

QX_Sound::QX_Sound(std::unique_ptr<QX_Sound_Ctrl> owner) : QX_ABObj(std::move(owner)) {}

void QX_Sound::SetEnabled(bool flag) {
  if (!flag) Sound().StopSound();
  QX_ABObj::SetEnabled(flag);
}

void QX_Sound::Advance(float time) {
  if (Enabled()) Sound().UpdateSound(time);
}

}  // namespace gk
