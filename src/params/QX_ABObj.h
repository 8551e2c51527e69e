#pragma once
// The base of render objects: what a slide draws and advances each frame. A render object owns the
// copy of the constructor that made it (its Owner) and reads its settings from it while it runs.
#include <cstdint>
#include <memory>

#include "params/QX_ABObj_Constructor.h"

namespace gk {

class QX_2D_Light;

class QX_ABObj {
 public:
  explicit QX_ABObj(std::unique_ptr<QX_ABObj_Constructor> owner);
  QX_ABObj(const QX_ABObj&) = delete;
  QX_ABObj& operator=(const QX_ABObj&) = delete;
  virtual ~QX_ABObj();

  virtual void Render(QX_2D_Light& scene) = 0;
  // Pushes the Owner's relative bounds back into its pixel rectangle.
  virtual void SyncBounds() = 0;
  virtual void SetEnabled(bool flag) { enabled_ = flag; }
  // Whether the slide must capture its drawn scene into a texture before this object draws.
  virtual bool NeedsSceneTexture() const { return false; }
  // Whether this object, drawn first, repaints the whole picture opaque without reading what is under it
  // (a distortion of the picture itself): the slide's picture under it would never be seen.
  virtual bool HidesPicture() const { return false; }
  virtual int32_t Kind() const { return owner_->Kind(); }
  virtual bool HitTest(float x, float y) const { return false; }
  virtual void Restart() { owner_->Restart(); }
  // Moves the object to its own time (seconds), as the timeline maps it.
  virtual void Advance(float time) = 0;

  // Once per frame: maps slide time t through the Owner's timeline, then advances to that time.
  void AdvanceWithTimeline(float t);

  bool Enabled() const { return enabled_; }
  QX_ABObj_Constructor& Owner() { return *owner_; }
  const QX_ABObj_Constructor& Owner() const { return *owner_; }

 protected:
  std::unique_ptr<QX_ABObj_Constructor> owner_;
  bool enabled_ = true;
};

}  // namespace gk
