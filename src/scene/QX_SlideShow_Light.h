#pragma once
// The show: slides in document order, each fading in from black, staying, fading out to black, then the
// next one, wrapping to the first after the last; and the play list of music files.
#include <memory>
#include <vector>

#include "document/QX_IOF_Item.h"
#include "platform/gfx/Resources.h"
#include "scene/QX_AudioFile.h"
#include "scene/QX_SlideContainer.h"

namespace gk {

// The full-screen black quad whose alpha carries the fade: four pre-transformed vertices.
struct FadeQuad {
  gfx::VertexBufferPtr buffer;
  float corners[4][2] = {};  // (0, H), (0, 0), (W, H), (W, 0) in back-buffer pixels
  uint32_t color = 0;        // black; the alpha byte is the fade
  void SetAlpha(float f);
};

class QX_SlideShow_Light : public QX_IOF_Item {
 public:
  QX_SlideShow_Light() { recordVersion = 1; }
  ~QX_SlideShow_Light() override;

  const char16_t* ClassName() const override { return u"QX_SlideShow_Light"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Once after loading: each slide's scene loads its picture and each constructor makes its render
  // object on the current device.
  void PrepareSlides();
  void SetPicturePosition(int32_t mode);
  // Every frame with the application time in seconds.
  virtual void Advance(float seconds);
  // Every frame between BeginScene and EndScene. A nonzero flag keeps the back buffer and leaves out
  // the letterbox borders.
  virtual void Render(int flag);
  virtual void SuspendDeviceObjects();
  virtual void ResumeDeviceObjects();
  virtual void ActivateCurrentSlide();

  std::shared_ptr<QX_SlideContainer> current;
  std::vector<std::shared_ptr<QX_SlideContainer>> slides;
  std::vector<std::shared_ptr<QX_AudioFile>> audioFiles;
  float SlideStart = 0;
  uint32_t NextIndex = 1;
  std::unique_ptr<FadeQuad> fadeQuad;

  // The fade of the last Advance: 1 black, 0 fully visible.
  float CurrentFade() const { return currentFade; }
  size_t CurrentIndex() const;

 private:
  void MakeFadeQuad();
  float currentFade = 0;
};

}  // namespace gk
