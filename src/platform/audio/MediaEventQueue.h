#pragma once
// Media events on their way from an audio thread to the main loop. Each event carries the music
// generation it belongs to; the generation moves on whenever the main thread replaces, rewinds or
// stops the music, so an end that raced with such a call is dropped instead of advancing the list.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace gk {

class MediaEventQueue {
 public:
  // Any thread.
  void Post(int code);
  // Main thread.
  void NextGeneration() { generation_.fetch_add(1, std::memory_order_acq_rel); }
  int Next();
  void Clear();

 private:
  struct Event {
    int code;
    uint64_t generation;
  };
  std::atomic<uint64_t> generation_{0};
  std::mutex mutex_;
  std::deque<Event> events_;
};

}  // namespace gk
