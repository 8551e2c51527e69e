/*
 * Holds one slide: its fade-in, show and fade-out times, a shared scene, and lists of object and
 * sound constructors read from the record. Prepare turns the constructors into render objects in
 * ObjectList and SoundList. Activate, Deactivate, Advance and Render then drive those objects
 * together with the scene. Every method checks for a missing scene and skips null list entries.
 * Render tells the scene whether any object is shown, starts a scene capture when anything needs
 * the scene texture, draws the background unless the first object hides it, and then renders the
 * objects.
 */
#include "scene/QX_SlideContainer.h"

#include <algorithm>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/QX_ABObj.h"
#include "params/QX_ABObj_Constructor.h"
#include "scene/SharedRecord.h"

namespace gk {

QX_SlideContainer::QX_SlideContainer() {
  recordVersion = 4;
}
QX_SlideContainer::~QX_SlideContainer() = default;

void QX_SlideContainer::TransferBody(FieldIO& io, uint32_t version) {
  io.UInt("FadeIn", FadeIn);
  io.UInt("FadeOut", FadeOut);
  io.UInt("Show", Show);
  io.Int("SlideOption", SlideOption);
  io.String("SlideName", SlideName);
  // The editor duration is stored only from version 3, and the sound list only from version 2.
  if (version > 2) io.UInt("EditorDuration", storedEditorDuration);
  TransferSharedPolymorphic(io, "Scene", scene);
  TransferPolymorphicList(io, "Objects", visualConstructors);
  if (version > 1) TransferPolymorphicList(io, "Sounds", soundConstructors);
}

uint32_t QX_SlideContainer::EditorDuration() const {
  // Older records counted whole seconds; the value is kept as stored so that it is written back as read.
  if (recordVersion < 4 && storedEditorDuration != 0) {
    // For example, 7 seconds gives 700 hundredths. The 64-bit product and the clamp to UINT32_MAX
    // keep large values from wrapping.
    const uint64_t hundredths = uint64_t{storedEditorDuration} * 100;
    return static_cast<uint32_t>(std::min<uint64_t>(hundredths, UINT32_MAX));
  }
  return storedEditorDuration;
}

bool QX_SlideContainer::IsOver(float e) const {
  // The slide is over only once e passes the total. With FadeIn 1, Show 5 and FadeOut 1, e = 7 is
  // not yet over.
  return e > static_cast<float>(FadeIn) + static_cast<float>(Show) + static_cast<float>(FadeOut);
}

float QX_SlideContainer::FadeFactor(float e) const {
  const float a = static_cast<float>(FadeIn), b = static_cast<float>(FadeOut), c = static_cast<float>(Show);
  // During the fade-in the factor falls from 1 towards 0; FadeIn 2 at e = 0.5 gives 0.75. With
  // FadeIn 0 this branch is never taken, so there is no division by zero.
  if (a > e) return (a - e) / a;
  // During the fade-out the factor rises from 0 to 1 and is capped there. FadeIn 1, Show 5,
  // FadeOut 2 at e = 7 gives 0.5. With FadeOut 0 the factor jumps straight to 1.
  if (e > a + c) return b > 0 ? std::min((e - a - c) / b, 1.0f) : 1.0f;
  return 0;
}

void QX_SlideContainer::Prepare() {
  if (scene) {
    scene->Prepare();
    scene->SetTargetSize(1, 1);
  }
  // Null constructors are skipped. Objects are appended and the lists are not cleared here.
  for (auto& c : visualConstructors)
    if (c) ObjectList.push_back(std::shared_ptr<QX_ABObj>(c->CreateRenderObject()));
  for (auto& c : soundConstructors)
    if (c) SoundList.push_back(std::shared_ptr<QX_ABObj>(c->CreateRenderObject()));
}

void QX_SlideContainer::SetPicturePosition(int32_t mode) {
  if (scene) scene->SetPicturePosition(static_cast<PicturePosition>(mode));
}

// Objects restart before the scene resumes its device objects, and sounds are enabled last.
// Deactivate only disables the sounds.
void QX_SlideContainer::Activate() {
  for (auto& o : ObjectList)
    if (o) o->Restart();
  if (scene) scene->ResumeDeviceObjects();
  for (auto& o : SoundList)
    if (o) o->SetEnabled(true);
}

void QX_SlideContainer::Deactivate() {
  for (auto& o : SoundList)
    if (o) o->SetEnabled(false);
}

void QX_SlideContainer::Advance(float t) {
  if (scene) scene->Advance(t);
  for (auto& o : ObjectList)
    if (o) o->AdvanceWithTimeline(t);
  for (auto& o : SoundList)
    if (o) o->AdvanceWithTimeline(t);
}

void QX_SlideContainer::Render(int flag) {
  if (!scene) return;
  // Tells the scene whether any object is enabled.
  scene->SetObjectsDrawn(
      std::any_of(ObjectList.begin(), ObjectList.end(), [](const auto& o) { return o && o->Enabled(); }));
  // n counts the objects that need the scene texture, plus one if the scene itself does. A capture
  // is begun only when n is above zero, and RenderObjects receives the same count.
  int n = static_cast<int>(std::count_if(ObjectList.begin(), ObjectList.end(),
                                         [](const auto& o) { return o && o->NeedsSceneTexture(); }));
  if (scene->NeedsSceneTexture()) ++n;
  if (n > 0) scene->BeginSceneCapture();
  // An object drawn first that repaints the whole picture opaque (a distortion of the picture itself)
  // leaves nothing of the background to see: one full-screen pass fewer.
  auto first =
      std::find_if(ObjectList.rbegin(), ObjectList.rend(), [](const auto& o) { return o != nullptr; });
  // With an empty or all-null list, the background is always drawn.
  if (first == ObjectList.rend() || !scene->PictureHiddenBy(**first)) scene->DrawBackground(flag);
  scene->RenderObjects(ObjectList, n);
}

void QX_SlideContainer::SuspendDeviceObjects() {
  if (scene) scene->SuspendDeviceObjects();
}

GK_REGISTER_CLASS(QX_SlideContainer, QX_SlideContainer, "QX_SlideContainer");

}  // namespace gk
