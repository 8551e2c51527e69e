/*
 * Runs a watcher thread beside the main loop. The constructor stamps a first beat and starts Run,
 * which sleeps on a condition variable between looks. On each wake it either times the grace after
 * an end request or, in an armed Saver run whose loop has missed its beats, feeds the input
 * changed since the loop last came round into a fresh SaverInput. The main loop reaches the thread
 * only through the atomics and the process-wide signal flag; the other state of Run and WatchInput
 * is the guard thread's alone.
 */
#include "app/saver/StallGuard.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/SaverInput.h"

namespace gk {

namespace {

std::atomic<bool> terminationSignalled{false};
// The signal handler only stores into this flag, which a handler may do only with a lock-free
// atomic; the assertion stops the build where it would not be one.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnTerminationSignal(int) {
  terminationSignalled.store(true);
}

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Seconds(std::int64_t nanoseconds) {
  return static_cast<double>(nanoseconds) * 1e-9;
}

void LeaveNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

struct StallGuard::Watch {
  SaverInput input{RunMode::Saver};
};

StallGuard::StallGuard(RunMode mode, InputProbe probe, Leave leave, Timing timing)
    : mode(mode),
      probe(std::move(probe)),
      leave(leave ? std::move(leave) : Leave(LeaveNow)),
      timing(timing),
      lastBeat(NowNanoseconds()) {
  thread = std::thread([this] { Run(); });
}

StallGuard::~StallGuard() {
  {
    std::lock_guard lock(mutex);
    // Set under the mutex so Run cannot test it and then start a wait that misses the notify.
    stopping = true;
  }
  wake.notify_all();
  if (thread.joinable()) thread.join();
}

void StallGuard::CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls the signal interrupts, so they do not fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void StallGuard::Beat() {
  lastBeat.store(NowNanoseconds());
}

void StallGuard::Arm() {
  // The beat comes first so the time spent disarmed does not read as a stall the moment input
  // starts counting.
  Beat();
  armed.store(true);
}

void StallGuard::Disarm() {
  armed.store(false);
}

void StallGuard::RequestEnd() {
  endRequested.store(true);
  wake.notify_all();
}

bool StallGuard::EndRequested() const {
  return endRequested.load() || terminationSignalled.load();
}

void StallGuard::Run() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    const bool busy = stalled || endSince.has_value();
    // With the default timing a look comes every 0.05 s, or every 0.02 s while stalled or ending;
    // a notify or a spurious wake only brings the next look sooner.
    wake.wait_for(lock, std::chrono::duration<double>(busy ? timing.pollSeconds : timing.idleSeconds));
    if (stopping) break;
    const double now = Seconds(NowNanoseconds());
    if (EndRequested()) {
      if (!endSince) endSince = now;
      if (now - *endSince >= timing.graceSeconds) {
        // The mutex is let go first so a leave that returns does not keep the destructor from
        // taking it.
        lock.unlock();
        leave();
        return;
      }
      continue;
    }
    if (WatchInput(now)) {
      lock.unlock();
      leave();
      return;
    }
  }
}

bool StallGuard::WatchInput(double now) {
  // Only a full-screen run ends on input.
  if (mode != RunMode::Saver || !probe || !armed.load()) {
    // Forgetting the baseline here makes the next stall start from the input seen at its first
    // look.
    stalled = haveBaseline = false;
    return false;
  }
  const std::optional<InputSnapshot> seen = probe();
  if (!seen) return false;
  if (now - Seconds(lastBeat.load()) < timing.stallSeconds) {
    // The loop comes round and handles its input itself; what is held now is no news to it.
    stalled = false;
    baseline = *seen;
    haveBaseline = true;
    return false;
  }
  if (!stalled) {
    // The stall began since the last look: what changed since counts.
    stalled = true;
    // A stall already found at the very first look takes that look as its baseline, so nothing
    // counts as changed yet.
    if (!haveBaseline) baseline = *seen;
    watch = std::make_unique<Watch>();
    watch->input.OnEvent(SaverEvent{SaverEventType::MouseMove, baseline.x, baseline.y});
    // The fresh rules first learn where the pointer was, and the reset keeps that starting point
    // from counting as a move.
    watch->input.ResetMouseMoveCount();
  }
  bool ends = false;
  for (size_t i = 0; i < seen->keys.size(); ++i)
    if (seen->keys[i] & ~baseline.keys[i])
      ends = watch->input.OnEvent(SaverEvent{SaverEventType::KeyDown}) || ends;
  if (seen->buttons & ~baseline.buttons)
    ends = watch->input.OnEvent(SaverEvent{SaverEventType::ButtonDown}) || ends;
  ends = watch->input.OnEvent(SaverEvent{SaverEventType::MouseMove, seen->x, seen->y}) || ends;
  // A key let go and pressed again counts again.
  baseline = *seen;
  haveBaseline = true;
  return ends;
}

}  // namespace gk
