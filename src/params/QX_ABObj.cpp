/*
 * Render objects hold their constructor as owner, which the assert requires to be non-null, and
 * pass each frame's slide time through its timeline.
 */
#include "params/QX_ABObj.h"

#include <cassert>

namespace gk {

QX_ABObj::QX_ABObj(std::unique_ptr<QX_ABObj_Constructor> owner) : owner_(std::move(owner)) {
  assert(owner_ && "a render object needs the constructor that made it");
}

QX_ABObj::~QX_ABObj() = default;

void QX_ABObj::AdvanceWithTimeline(float t) {
  Advance(owner_->Timeline().MapTime(t));
}

}  // namespace gk
