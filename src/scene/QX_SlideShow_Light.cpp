/*
 * Drives the show frame by frame. Advance picks the current slide by the application clock,
 * switching when the slide's own clock passes its end, and sets the fade. Render draws that slide,
 * its borders, then the fade quad over them. Advance, Render and CurrentIndex share the state
 * current, SlideStart and NextIndex. Until the first Advance with a non-null first slide, Render
 * only clears to black.
 */
#include "scene/QX_SlideShow_Light.h"

#include "document/FieldIO.h"
#include "document/FieldPath.h"
#include "platform/gfx/Device.h"
#include "scene/SceneContext.h"
#include "scene/SharedRecord.h"

namespace gk {

void FadeQuad::SetAlpha(float f) {
  // Truncates, then keeps only the low byte: f 1 gives alpha 255, f 0.5 gives 127.
  const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(f * 255.0f)) & 0xFF;
  color = (color & 0x00FFFFFF) | (alpha << 24);
}

QX_SlideShow_Light::~QX_SlideShow_Light() = default;

void QX_SlideShow_Light::TransferBody(FieldIO& io, uint32_t version) {
  TransferList(io, "Slides", slides, kMinRecordBytes, [](FieldIO& io, std::shared_ptr<QX_SlideContainer>& s) {
    TransferSharedPolymorphic(io, kItemName, s);
  });
  TransferList(io, "AudioFiles", audioFiles, kMinRecordBytes,
               [](FieldIO& io, std::shared_ptr<QX_AudioFile>& a) {
                 if (io.Reading()) a = std::make_shared<QX_AudioFile>();
                 TransferItem(io, kItemName, *a);
               });
}

void QX_SlideShow_Light::PrepareSlides() {
  for (auto& s : slides)
    if (s) s->Prepare();
}

void QX_SlideShow_Light::SetPicturePosition(int32_t mode) {
  for (auto& s : slides)
    if (s) s->SetPicturePosition(mode);
}

// Also returns 0 when current matches no slide, as before the first Advance.
size_t QX_SlideShow_Light::CurrentIndex() const {
  for (size_t i = 0; i < slides.size(); ++i)
    if (slides[i] == current) return i;
  return 0;
}

void QX_SlideShow_Light::Advance(float t) {
  if (slides.empty() || !slides[0]) return;  // nothing to show: Render draws black
  if (!current || !fadeQuad) {
    current = slides[0];
    // Puts the slide's clock at the end of its fade-in: with FadeIn 1 at t 5, SlideStart is 4 and
    // the clock starts at 1. A new FadeQuad has colour 0, so alpha 0 matches currentFade 0.
    SlideStart = t - static_cast<float>(current->FadeIn);  // the first slide starts fully faded in
    ActivateCurrentSlide();
    MakeFadeQuad();
    currentFade = 0;
  } else if (slides.size() >= 2) {
    if (current->IsOver(t - SlideStart)) {
      current->Deactivate();
      // NextIndex starts at 1, so slide 0 is followed by slide 1. An index past the end or a null
      // slide falls back to 0. With 3 slides the order is 0, 1 (NextIndex becomes 2), 2 (becomes
      // 0), then 0 again.
      if (NextIndex >= slides.size() || !slides[NextIndex]) NextIndex = 0;
      current = slides[NextIndex];
      SlideStart = t;
      NextIndex = NextIndex + 1 < slides.size() ? NextIndex + 1 : 0;
      ActivateCurrentSlide();
    }
    // Recomputed every frame on the slide's own clock, so a fresh slide starts at its clock 0.
    currentFade = current->FadeFactor(t - SlideStart);
    fadeQuad->SetAlpha(currentFade);
  }
  current->Advance(t);
}

void QX_SlideShow_Light::ActivateCurrentSlide() {
  if (!current) return;
  // Only a readable back buffer resizes the scene; width 0 means BackBufferSize failed, and the
  // scene keeps its old target size.
  if (auto* device = CurrentDevice(); device && current->scene) {
    int32_t w = 0, h = 0;
    BackBufferSize(*device, w, h);
    if (w != 0) current->scene->SetTargetSize(w, h);
  }
  if (current->scene) current->scene->ResetCamera();
  current->Activate();
}

void QX_SlideShow_Light::MakeFadeQuad() {
  fadeQuad = std::make_unique<FadeQuad>();
  int32_t w = 0, h = 0;
  // With no device all corners stay 0, and the quad covers nothing.
  if (auto* device = CurrentDevice()) BackBufferSize(*device, w, h);
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const float corners[4][2] = {{0, H}, {0, 0}, {W, H}, {W, 0}};
  std::copy(&corners[0][0], &corners[0][0] + 8, &fadeQuad->corners[0][0]);
}

void QX_SlideShow_Light::Render(int flag) {
  if (!current || !current->scene) {
    // A nonzero flag keeps the back buffer even here; only flag 0 clears to opaque black.
    if (auto* device = CurrentDevice(); device && flag == 0)
      device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    return;
  }
  current->Render(flag);
  current->scene->DrawBorders(flag);
  // Drawn last so the fade darkens the slide's objects and borders alike.
  if (fadeQuad) current->scene->DrawFade(*fadeQuad);
}

void QX_SlideShow_Light::SuspendDeviceObjects() {
  for (auto& s : slides)
    if (s) s->SuspendDeviceObjects();
  // Only the vertex buffer is dropped; the quad's corners and alpha survive for when the device
  // returns.
  if (fadeQuad) fadeQuad->buffer.reset();
}

void QX_SlideShow_Light::ResumeDeviceObjects() {
  // Only the current slide's scene is resumed, not every slide that was suspended.
  if (current && current->scene) current->scene->ResumeDeviceObjects();
}

}  // namespace gk
