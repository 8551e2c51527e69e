#include "params/MediaParam.h"

#include <algorithm>

namespace gk {

MediaParam::~MediaParam() {
  // Controllers that outlive their parameter must not reach back into it.
  std::vector<MediaControl*> remaining;
  remaining.swap(listeners_);
  for (MediaControl* control : remaining) control->Detach();
}

void MediaParam::AddListener(MediaControl* control) {
  listeners_.push_back(control);
}

void MediaParam::RemoveListener(MediaControl* control) {
  auto it = std::find(listeners_.begin(), listeners_.end(), control);
  if (it != listeners_.end()) listeners_.erase(it);
}

void MediaParam::Notify(MediaControl* sender) {
  // By index: a listener may register another one while it is being told.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    MediaControl* control = listeners_[i];
    if (control != sender) control->OnChanged(sender);
  }
}

}  // namespace gk
