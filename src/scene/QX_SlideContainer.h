#pragma once
// One slide: its timing (fade in, show, fade out, whole seconds), its scene (background picture and
// camera) and the objects drawn over it.
#include <memory>
#include <vector>

#include "document/ArchiveTypes.h"
#include "document/QX_IOF_Item.h"
#include "scene/QX_2D_Light.h"

namespace gk {

class QX_ABObj;
class QX_ABObj_Constructor;

class QX_SlideContainer : public QX_IOF_Item {
 public:
  QX_SlideContainer();
  ~QX_SlideContainer() override;

  const char16_t* ClassName() const override { return u"QX_SlideContainer"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Timing on the slide's own clock e (seconds since it became current).
  bool IsOver(float e) const;       // e > FadeIn + Show + FadeOut: the next slide takes its place
  float FadeFactor(float e) const;  // 1 is black, 0 fully visible
  // Hundredths of a second; records before version 4 stored seconds.
  uint32_t EditorDuration() const;

  // Playback.
  void Prepare();  // the scene's picture, then a render object for every constructor
  void SetPicturePosition(int32_t mode);
  void Activate();
  void Deactivate();
  void Advance(float t);
  void Render(int flag);
  void SuspendDeviceObjects();

  uint32_t FadeIn = 1;   // seconds
  uint32_t FadeOut = 1;  // seconds
  uint32_t Show = 10;    // seconds
  int32_t SlideOption = 0;
  qx_string SlideName;
  std::shared_ptr<QX_2D_Light> scene;
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> visualConstructors;
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> soundConstructors;
  std::vector<std::shared_ptr<QX_ABObj>> ObjectList;
  std::vector<std::shared_ptr<QX_ABObj>> SoundList;

 private:
  uint32_t storedEditorDuration = 1000;  // as the record holds it
};

}  // namespace gk
