/*
 * Every constructor gets a timeline when it is made, so Timeline() always has one to return;
 * version-1 records never touch it when loading.
 */
#include "params/QX_ABObj_Constructor.h"

#include "document/FieldIO.h"
#include "params/QX_ABObj.h"

namespace gk {

QX_ABObj_Constructor::QX_ABObj_Constructor() : timeline_(std::make_unique<QX_TimeLineControl>()) {
  recordVersion = 2;
}

// Cloning the timeline gives the copy a fresh state machine, so advancing one copy leaves the
// other's playback where it was.
QX_ABObj_Constructor::QX_ABObj_Constructor(const QX_ABObj_Constructor& other)
    : QX_IOF_Item(other), name(other.name), timeline_(other.timeline_->Clone()) {}

QX_ABObj_Constructor::~QX_ABObj_Constructor() = default;

void QX_ABObj_Constructor::GetTextureSource(TextureSource& out, int32_t) const {
  out = TextureSource{};
}

void QX_ABObj_Constructor::Restart() {
  timeline_->Reset();
}

void QX_ABObj_Constructor::TransferBody(FieldIO& io, uint32_t version) {
  io.String("Name", name);
  if (version > 1) TransferItem(io, "Timeline", *timeline_);
}

}  // namespace gk
