/*
 * Stamps each posted event with the generation current at posting; Next pops events in order and
 * discards those stamped with an older generation. At most 64 events are held, and later posts are
 * dropped.
 */
#include "platform/audio/MediaEventQueue.h"

#include "platform/audio/AudioDevice.h"

namespace gk {

void MediaEventQueue::Post(int code) {
  uint64_t generation = generation_.load(std::memory_order_acquire);
  std::lock_guard lock(mutex_);
  if (events_.size() < 64) events_.push_back({code, generation});
}

int MediaEventQueue::Next() {
  uint64_t current = generation_.load(std::memory_order_acquire);
  std::lock_guard lock(mutex_);
  while (!events_.empty()) {
    Event event = events_.front();
    events_.pop_front();
    if (event.generation == current) return event.code;
  }
  return kNoMediaEvent;
}

void MediaEventQueue::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace gk
