// Helpers of the end-to-end tests: a private X server (Xvfb, or Xorg with the dummy driver for several
// monitors), child processes with their own environment, and looks at screenshots.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/Image.h"

// Last: Xlib defines macros (None, Status) that clash with names in the headers above.
#include <X11/Xlib.h>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The folder's real path: the processes the tests start see it as the tests do.
inline fs::path OutputDir() {
  fs::path dir = fs::path(GK_TEST_OUTPUT) / "e2e";
  fs::create_directories(dir);
  return fs::canonical(dir);
}

// Every process a test starts is its own: it runs in a session and process group of its own (so that
// whatever it starts goes with it), it is killed by the kernel if the test program dies (ctest's timeout,
// a crash), and whatever is still running when a test ends, passed or failed, is killed then (see Reaper
// below). Its own session also gives it a scheduling group of its own: the saver lowers its priority
// to the lowest, which on a machine busy with other work would otherwise starve it.
inline std::vector<pid_t>& Children() {
  static std::vector<pid_t> children;
  return children;
}
inline void Forget(pid_t pid) {
  auto& children = Children();
  children.erase(std::remove(children.begin(), children.end(), pid), children.end());
}

// A child process with extra environment variables; its standard output and error go to a file.
// passFd, when not -1, is handed to the child as its descriptor 3.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const fs::path& log, int passFd = -1) {
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test died before the line above
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    if (passFd >= 0) {
      if (passFd == 3)
        fcntl(3, F_SETFD, 0);
      else
        dup2(passFd, 3);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid > 0) Children().push_back(pid);
  return pid;
}

// The exit code, or nullopt when the process is still running after the timeout.
inline std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  if (pid <= 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      Forget(pid);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

// Kills the process and everything in its process group.
inline void Kill(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid) Forget(pid);
}

inline void KillAll() {
  const std::vector<pid_t> left = Children();
  for (pid_t pid : left) Kill(pid);
  Children().clear();
}

// The exit code of a run that has been told to end; a run still going after ten seconds is killed.
inline std::optional<int> EndOf(pid_t pid) {
  auto code = WaitExit(pid, 10s);
  if (!code) Kill(pid);
  return code;
}

// Waits until done() is true, at most `timeout`; false on the timeout.
template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds timeout, std::chrono::milliseconds every = 100ms) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(every);
  }
}

// Kills what a test left running when it ends, whatever its outcome.
class Reaper : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { KillAll(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { KillAll(); }
};
inline const bool kReaperInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Reaper);
  return true;
}();

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The standard output of a shell command, without the last line end.
inline std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Xlib errors fail the test that caused them instead of ending the test program (Xlib's default). Code
// that expects an error (a window that may vanish while it is looked at) holds an XErrorTrap, which
// collects the errors instead. A connection that breaks fails the test; its display is dead from then on.
class XErrorTrap {
 public:
  XErrorTrap() : outer_(Current()) { Current() = this; }
  ~XErrorTrap() { Current() = outer_; }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Call after XSync: whether an error with this code came in.
  bool Caught(int code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

  static XErrorTrap*& Current() {
    static thread_local XErrorTrap* current = nullptr;
    return current;
  }
  void Add(int code) { codes_.push_back(code); }

 private:
  XErrorTrap* outer_;
  std::vector<int> codes_;
};

inline int OnXError(Display* display, XErrorEvent* event) {
  if (XErrorTrap* trap = XErrorTrap::Current()) {
    trap->Add(event->error_code);
    return 0;
  }
  char text[256] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  ADD_FAILURE() << "X error " << text << " (request " << int(event->request_code) << ", resource 0x"
                << std::hex << event->resourceid << ")";
  return 0;
}
inline void OnXConnectionLost(Display* display, void*) {
  ADD_FAILURE() << "the connection to X server " << DisplayString(display) << " broke";
}

// XOpenDisplay with the handlers above; nullptr when the server cannot be reached.
inline Display* OpenDisplay(const std::string& name) {
  static const bool installed = (XSetErrorHandler(&OnXError), true);
  (void)installed;
  Display* display = XOpenDisplay(name.c_str());
  if (display) XSetIOErrorExitHandler(display, &OnXConnectionLost, nullptr);
  return display;
}

class XServer {
 public:
  // Xorg with the dummy driver instead of Xvfb: its RandR outputs can be switched on as further monitors.
  enum class Kind { Xvfb, XorgDummy };

  // The server picks a free display number itself and writes it to a pipe once it accepts clients:
  // no guessing which numbers other test runs on this machine hold, and no polling.
  XServer(int width, int height, Kind kind = Kind::Xvfb) {
    int ready_pipe[2];
    if (pipe2(ready_pipe, O_CLOEXEC) != 0) return;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(++Count());
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (kind == Kind::Xvfb) {
      pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-br", "-nolisten", "tcp"}, {},
                  OutputDir() / ("xvfb-" + tag + ".log"), ready_pipe[1]);
    } else {
      const fs::path config = OutputDir() / ("xorg-dummy-" + tag + ".conf");
      std::ofstream(config) << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                               "  VideoRam 256000\nEndSection\n"
                               "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n"
                               "  VertRefresh 5.0-200.0\nEndSection\n"
                               "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                               "  Monitor \"monitor\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
                               "    Depth 24\n    Virtual 4096 2048\n  EndSubSection\nEndSection\n";
      const fs::path log = OutputDir() / ("xorg-" + tag + ".log");
      pid = Spawn({"Xorg", "-displayfd", "3", "-config", config.string(), "-noreset", "-nolisten", "tcp",
                   "-logfile", log.string()},
                  {}, OutputDir() / ("xorg-" + tag + ".out"), ready_pipe[1]);
    }
    close(ready_pipe[1]);
    // A busy machine can take a while to start a server: up to a minute, unless it gives up first.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (pid > 0 && std::chrono::steady_clock::now() < end) {
      pollfd p{ready_pipe[0], POLLIN, 0};
      if (poll(&p, 1, 200) < 0 && errno != EINTR) break;
      char c = 0;
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      if (read(ready_pipe[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(ready_pipe[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return;
    display = ":" + number;
    ready = true;
  }
  // A server told to stop removes its lock and socket; one that does not is killed.
  ~XServer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!WaitExit(pid, 5s)) Kill(pid);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Ready() const { return ready; }
  std::string DisplayEnv() const { return "DISPLAY=" + display; }
  const std::string& Name() const { return display; }

  // The whole screen as RGBA, also kept as name.png for a look.
  gk::image::Image Screenshot(const std::string& name) const {
    const fs::path png = OutputDir() / (name + ".png");
    fs::remove(png);
    std::system(("import -display " + display + " -window root " + png.string() + " 2>/dev/null").c_str());
    auto image = gk::image::Load(png.string());
    return image ? *image : gk::image::Image{};
  }

  int Run(const std::string& command) const { return std::system((DisplayEnv() + " " + command).c_str()); }
  std::string Read(const std::string& command) const { return Output(DisplayEnv() + " " + command); }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  std::string display;
  pid_t pid = -1;
  bool ready = false;
};

struct Region {
  int left, top, right, bottom;
};

inline std::uint32_t Pixel(const gk::image::Image& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return (std::uint32_t(image.rgba[i]) << 16) | (std::uint32_t(image.rgba[i + 1]) << 8) | image.rgba[i + 2];
}

// Share of the region's pixels that are not (nearly) black.
inline double LitShare(const gk::image::Image& image, Region r) {
  if (image.width == 0) return 0;
  long lit = 0, all = 0;
  for (int y = r.top; y < r.bottom && y < int(image.height); y += 2)
    for (int x = r.left; x < r.right && x < int(image.width); x += 2) {
      const std::uint32_t p = Pixel(image, x, y);
      if (((p >> 16) & 0xFF) > 24 || ((p >> 8) & 0xFF) > 24 || (p & 0xFF) > 24) ++lit;
      ++all;
    }
  return all ? double(lit) / all : 0;
}

// The show fades through black between slides: the best of a few screenshots a moment apart.
inline double MostLit(const XServer& x, Region region, const std::string& name) {
  double best = 0;
  for (int attempt = 0; attempt < 4 && best <= 0.3; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(800ms);
    best = std::max(best, LitShare(x.Screenshot(name), region));
  }
  return best;
}

// Whether the process has ended, without collecting its exit code (WaitExit still gets it).
inline bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// Screenshots until the region is lit (the show is up), at most `timeout`, or until the run ends; the
// lit share last seen. Starting a show takes from a second to many on a busy machine.
inline double WaitForLit(const XServer& x, pid_t run, Region region, const std::string& name,
                         std::chrono::milliseconds timeout = 60s) {
  double share = 0;
  WaitUntil(
      [&] {
        share = LitShare(x.Screenshot(name), region);
        return share > 0.3 || Ended(run);
      },
      timeout, 200ms);
  return share;
}

}  // namespace e2e
