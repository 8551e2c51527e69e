// Ends the saver when its main loop cannot. The show runs at a low priority on the main thread and a
// single step of it (loading a show on a busy machine, a frame of a heavy object) may take seconds; the
// person who comes back must not wait for it. The guard is a thread of its own, started before the
// main thread lowers its priority, that watches for:
//
//   - a request to end (SIGTERM or SIGINT, or RequestEnd when the run is over): the main loop is given
//     a short grace to finish; after it the process leaves at once (exit status 0);
//   - input, in Saver runs, while the main loop has not come round for a while: the guard looks at the
//     pointer, its buttons and the keyboard through a display connection of its own (a few times a
//     second while the loop is well, often during a stall), applies the rules of SaverInput (a key, a
//     button, the sixth distinct pointer position) to what changed since the loop last came round, and
//     leaves at once when they end the run.
//
// Nothing of a run needs saving at its end (settings are written when they change, atomically), so
// leaving without the main thread's clean-up loses nothing.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/RunMode.h"

namespace gk {

// The pointer and keyboard as they are now.
struct InputSnapshot {
  int x = 0, y = 0;                     // pointer position on the screen
  std::uint32_t buttons = 0;            // one bit per button held
  std::array<std::uint8_t, 32> keys{};  // one bit per key held
};

// Reads the input now; nullopt when it cannot (no display). Called on the guard's thread only.
using InputProbe = std::function<std::optional<InputSnapshot>()>;
// An X11 probe over a connection of its own, opened at the first call.
InputProbe MakeX11InputProbe();

struct StallTiming {
  double stallSeconds = 0.25;  // the main loop counts as stalled after this long without a beat
  double graceSeconds = 0.4;   // after a request to end, the main loop's time to finish
  double pollSeconds = 0.02;   // how often the guard looks while stalled or ending
  double idleSeconds = 0.05;   // how often it looks otherwise
};

class StallGuard {
 public:
  using Timing = StallTiming;
  using Leave = std::function<void()>;

  // leave: how the process goes (default: flush the standard streams, _Exit(0)).
  StallGuard(RunMode mode, InputProbe probe, Leave leave = {}, Timing timing = {});
  ~StallGuard();
  StallGuard(const StallGuard&) = delete;
  StallGuard& operator=(const StallGuard&) = delete;

  // SIGTERM and SIGINT from now on ask the guard (and the main loop, through EndRequested) to end.
  static void CatchTerminationSignals();

  // The main loop is alive; call it on every pass.
  void Beat();
  // Input counts from now on (the end of device start-up); Disarm while devices start again.
  void Arm();
  void Disarm();
  // Ends the run: the main loop has the grace to finish.
  void RequestEnd();
  // A signal or RequestEnd asked for the end.
  bool EndRequested() const;

 private:
  void Run();
  // True when input during the stall ends the run.
  bool WatchInput(double now);

  const RunMode mode;
  const InputProbe probe;
  const Leave leave;
  const Timing timing;
  std::atomic<std::int64_t> lastBeat;  // steady clock, nanoseconds
  std::atomic<bool> armed{false};
  std::atomic<bool> endRequested{false};
  bool stalled = false;  // guard thread only, as are the members up to `watch`
  bool haveBaseline = false;
  InputSnapshot baseline;  // the input at the last look
  std::optional<double> endSince;
  struct Watch;
  std::unique_ptr<Watch> watch;  // the rules applied during a stall
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;
};

}  // namespace gk
