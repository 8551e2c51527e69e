// Notice of the system going to sleep: logind's PrepareForSleep signal on the system bus. A machine
// without a system bus (a container, a minimal session) or without logind simply never reports one.
#pragma once

#include <memory>

namespace gk {

class SuspendWatch {
 public:
  // Connects to the system bus ($DBUS_SYSTEM_BUS_ADDRESS when set) and subscribes to the signal.
  SuspendWatch();
  ~SuspendWatch();
  SuspendWatch(const SuspendWatch&) = delete;
  SuspendWatch& operator=(const SuspendWatch&) = delete;

  // Whether the bus could be reached.
  bool Connected() const;
  // Handles what the bus has sent so far, without waiting. True once the system announced that it is about
  // to sleep (and from then on).
  bool SleepAnnounced();

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace gk
