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
#include <initializer_list>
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

// The first of the tools that is not on the PATH, or an empty string when all are.
inline std::string MissingTool(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (!OnPath(tool)) return tool;
  return {};
}

inline bool XorgDummyAvailable() {
  return OnPath("Xorg") && OnPath("xrandr") && fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so");
}

// Two 1024 x 768 monitors side by side on Xorg's dummy driver.
inline bool SwitchOnTwoMonitors(const XServer& x) {
  if (x.Run("xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 >/dev/null 2>&1") != 0) return false;
  x.Run("xrandr --addmode DUMMY1 1024x768 >/dev/null 2>&1");
  if (x.Run("xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 >/dev/null 2>&1") != 0) return false;
  x.Run("xrandr -q >/dev/null 2>&1");
  return true;
}

// An empty folder of the output folder named prefix + the running test's name.
inline fs::path FreshTestFolder(const std::string& prefix) {
  const fs::path folder =
      OutputDir() / (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The player's and the saver's stored values under configHome, written as the settings dialogs write them.
inline void WriteSettings(const fs::path& configHome, const std::string& values) {
  fs::create_directories(configHome / "glimmerkit");
  std::ofstream(configHome / "glimmerkit" / "settings.ini") << "glimmerkit-settings 1\n" << values;
}

// The environment of a run of the saver or its dialogs on the X server, with its own settings folder and
// no sound card. No session bus: with none named, GLib would start one for the display (dbus-launch),
// and that one outlives the test.
inline std::vector<std::string> RunEnv(const XServer& x, const fs::path& configHome,
                                       const std::vector<std::string>& more = {}) {
  std::vector<std::string> env = {x.DisplayEnv(), "XDG_CONFIG_HOME=" + configHome.string(),
                                  "SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// The same for the settings dialogs: one theme whatever the machine has, no accessibility bus.
inline std::vector<std::string> DialogEnv(const XServer& x, const fs::path& configHome,
                                          std::vector<std::string> more = {}) {
  more.insert(more.begin(), {"GTK_THEME=Adwaita", "NO_AT_BRIDGE=1"});
  return RunEnv(x, configHome, more);
}

// Waits (at most a minute: the program runs at a low priority, and a busy machine starves it) for a
// visible window whose name is exactly title and gives it the keyboard. False when none appeared.
inline bool Focus(const XServer& x, const std::string& title) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    const std::string id =
        x.Read("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
    if (!id.empty()) {
      x.Run("xdotool windowfocus --sync " + id + " >/dev/null 2>&1");
      std::this_thread::sleep_for(300ms);  // the dialog draws its first frame
      return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

inline bool Visible(const XServer& x, const std::string& title) {
  return !x.Read("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1").empty();
}

// Types the keys into the focused window, a moment apart, and gives the program a moment to answer.
inline void Keys(const XServer& x, const std::string& keys) {
  x.Run("xdotool key --delay 120 " + keys);
  std::this_thread::sleep_for(300ms);
}

// One run of the saver (or of a command line that ends in it, such as one that runs it as another user),
// its standard output and error in <name>.log. The run is the object's own: when the object goes, whatever
// the test's outcome, a run still going is killed with everything it started, and reaped.
class SaverRun {
 public:
  SaverRun(std::string name, const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
      : name_(std::move(name)), log_(OutputDir() / (name_ + ".log")), pid_(Spawn(argv, env, log_)) {}
  ~SaverRun() {
    if (!reaped_) Kill(pid_);
  }
  // A run handed on is the new object's alone.
  SaverRun(SaverRun&& other) noexcept
      : name_(std::move(other.name_)),
        log_(std::move(other.log_)),
        pid_(other.pid_),
        reaped_(other.reaped_),
        code_(other.code_) {
    other.reaped_ = true;
  }
  SaverRun(const SaverRun&) = delete;
  SaverRun& operator=(const SaverRun&) = delete;
  SaverRun& operator=(SaverRun&&) = delete;

  pid_t Pid() const { return pid_; }
  std::string Log() const { return ReadText(log_); }
  bool HasEnded() const { return reaped_ || pid_ <= 0 || Ended(pid_); }

  // Success while the run goes on; otherwise a failure that says how it ended, with its log.
  ::testing::AssertionResult Running() {
    if (!HasEnded()) return ::testing::AssertionSuccess();
    Reap();
    return ::testing::AssertionFailure() << name_ << " ended with " << ExitText() << "\n" << Log();
  }

  // Waits until done() holds or the run ends, at most `timeout`: whether done() held.
  template <typename Done>
  bool WaitFor(Done done, std::chrono::milliseconds timeout = 60s, std::chrono::milliseconds every = 200ms) {
    bool met = false;
    WaitUntil(
        [&] {
          met = done();
          return met || HasEnded();
        },
        timeout, every);
    return met;
  }

  // Screenshots until the region is lit (the show is up) or the run ends; the lit share last seen. The
  // screenshot is kept as <shot>.png, by default under the run's name.
  double WaitForLit(const XServer& x, Region region, const std::string& shot = {}) const {
    return e2e::WaitForLit(x, pid_, region, shot.empty() ? name_ : shot);
  }

  // Success when the show is up in the region (a third of it lit, see WaitForLit) and the run goes on.
  ::testing::AssertionResult ShowsLit(const XServer& x, Region region, const std::string& shot = {}) {
    const double lit = WaitForLit(x, region, shot);
    if (::testing::AssertionResult running = Running(); !running) return running;
    if (lit <= 0.3)
      return ::testing::AssertionFailure()
             << "only " << lit << " of the region (" << region.left << ", " << region.top << ", "
             << region.right << ", " << region.bottom << ") is lit";
    return ::testing::AssertionSuccess();
  }

  // Sends the run a signal (SIGTERM: the host stopping it).
  void Signal(int signal = SIGTERM) const {
    if (!reaped_ && pid_ > 0) kill(pid_, signal);
  }

  // Waits for the run to end, at most `timeout`: whether it ended. For a check that something does not
  // end the run, it waits that long unless the run ends first.
  bool EndsWithin(std::chrono::milliseconds timeout) {
    if (reaped_) return true;
    code_ = WaitExit(pid_, timeout);
    reaped_ = code_.has_value();
    return reaped_;
  }

  // The run, told to end, ends within ten seconds with this exit code; one still going then is killed.
  ::testing::AssertionResult ExitsWith(int expected) {
    if (!EndsWithin(10s)) {
      Kill(pid_);
      reaped_ = true;
      return ::testing::AssertionFailure() << name_ << " was still running after ten seconds\n" << Log();
    }
    if (code_ != expected)
      return ::testing::AssertionFailure()
             << name_ << " ended with " << ExitText() << ", not " << expected << "\n"
             << Log();
    return ::testing::AssertionSuccess();
  }

 private:
  void Reap() {
    if (reaped_) return;
    code_ = WaitExit(pid_, 0ms);
    reaped_ = true;
  }
  std::string ExitText() const { return code_ ? "exit code " + std::to_string(*code_) : "no exit code"; }

  std::string name_;
  fs::path log_;
  pid_t pid_;
  bool reaped_ = false;
  std::optional<int> code_;
};

// A show of one still slide: a white disc in the middle of a square grey picture.
constexpr char kRoundShow[] = "GLIMMERKIT_DOCUMENT=" GK_TEST_FIXTURES "/saver/round.show";

// sway with its headless backend: two outputs side by side (HEADLESS-1, 1024 x 768, and HEADLESS-2,
// 800 x 600, at x 1024), no GPU, no input devices but the virtual ones a test makes. sway refuses to run
// as root, so under root it and its clients run as "nobody" (setpriv: the process keeps its id). Its
// log is <name>.log.
class HeadlessSway {
 public:
  explicit HeadlessSway(const std::string& name) : name_(name) {
    runtime_ = fs::temp_directory_path() / ("gk-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(runtime_);
    fs::create_directories(ConfigHome());
    fs::permissions(runtime_, fs::perms::owner_all);
    if (getuid() == 0 && std::system(("chown -R nobody " + runtime_.string()).c_str()) != 0) return;
    const fs::path config = runtime_ / "config";
    std::ofstream(config) << "output HEADLESS-1 mode 1024x768 position 0 0\n"
                             "output HEADLESS-2 mode 800x600 position 1024 0\n";
    fs::permissions(config, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    pid_ = Spawn(AsUser({"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_HEADLESS_OUTPUTS=2",
                         "WLR_LIBINPUT_NO_DEVICES=1"},
                        {"sway", "-c", config.string()}),
                 {}, OutputDir() / (name + ".log"));
    WaitUntil(
        [&] {
          std::error_code error;
          for (const auto& entry : fs::directory_iterator(runtime_, error)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("wayland-", 0) == 0 && file.find('.') == std::string::npos) display_ = file;
          }
          return !display_.empty() || Ended(pid_);
        },
        20s);
  }
  // The clients started with Start (an idle daemon and the savers it started), then the compositor.
  ~HeadlessSway() {
    for (pid_t client : clients_) Stop(client);
    Stop(pid_);
    fs::remove_all(runtime_);
  }
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  bool Ready() const { return !display_.empty(); }
  // The compositor's log.
  std::string Log() const { return ReadText(OutputDir() / (name_ + ".log")); }

  // A command line that runs argv as the compositor's user with only the given environment and the
  // compositor's own variables.
  std::vector<std::string> AsUser(std::vector<std::string> env, const std::vector<std::string>& argv) const {
    std::vector<std::string> line;
    // Changing user clears the parent-death signal: setpriv sets it again, so that the compositor and its
    // clients still go down with the test.
    if (getuid() == 0)
      line = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig=KILL", "--"};
    line.insert(line.end(), {"env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime_.string()});
    if (!display_.empty()) env.push_back("WAYLAND_DISPLAY=" + display_);
    line.insert(line.end(), env.begin(), env.end());
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
  }
  // Starts argv as the compositor's user; it ends with the compositor at the latest.
  pid_t Start(std::vector<std::string> env, const std::vector<std::string>& argv,
              const std::string& logName) {
    clients_.push_back(Spawn(AsUser(std::move(env), argv), {}, OutputDir() / (logName + ".log")));
    return clients_.back();
  }

  // The saver's environment: the round show, its own settings folder and no sound card.
  std::vector<std::string> SaverEnv() const {
    return {"SDL_VIDEODRIVER=wayland", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + ConfigHome().string(),
            kRoundShow};
  }
  fs::path ConfigHome() const { return runtime_ / "config-home"; }
  // The saver's stored values, readable by the compositor's user.
  void WriteSettings(const std::string& values) const {
    e2e::WriteSettings(ConfigHome(), values);
    if (getuid() == 0) std::system(("chown -R nobody " + ConfigHome().string()).c_str());
  }

  // The outputs as the compositor shows them (one output when named), kept as <name>.png; an empty
  // picture when none could be taken.
  gk::image::Image Screenshot(const std::string& name, const std::string& output = {}) const {
    const fs::path inside = runtime_ / ((output.empty() ? std::string("all") : output) + ".png");
    fs::remove(inside);
    std::vector<std::string> grim = {"grim"};
    if (!output.empty()) grim.insert(grim.end(), {"-o", output});
    grim.push_back(inside.string());
    if (!RunToEnd(AsUser({}, grim), "grim")) return {};
    std::error_code error;
    fs::copy_file(inside, OutputDir() / (name + ".png"), fs::copy_options::overwrite_existing, error);
    auto image = gk::image::Load(inside.string());
    return image ? *image : gk::image::Image{};
  }

  // A command to the compositor through its own socket: whether it succeeded.
  bool Command(const std::string& command) const {
    std::string socket;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime_, error))
      if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
    return !socket.empty() && RunToEnd(AsUser({"SWAYSOCK=" + socket}, {"swaymsg", command}), "swaymsg");
  }

  const fs::path& Runtime() const { return runtime_; }
  fs::path Socket() const { return runtime_ / display_; }

 private:
  // Runs a short command to its end (at most twenty seconds): whether it succeeded.
  bool RunToEnd(const std::vector<std::string>& argv, const std::string& logName) const {
    const pid_t pid = Spawn(argv, {}, OutputDir() / (name_ + "-" + logName + ".log"));
    const std::optional<int> code = WaitExit(pid, 20s);
    if (!code) Kill(pid);
    return code == std::optional<int>(0);
  }
  // Asks the process and its group to end, and kills them after five seconds; a process already waited
  // for is left alone (its number may be another's by now).
  static void Stop(pid_t pid) {
    const auto& children = Children();
    if (pid <= 0 || std::find(children.begin(), children.end(), pid) == children.end()) return;
    kill(-pid, SIGTERM);
    if (!WaitExit(pid, 5s)) {
      kill(-pid, SIGKILL);
      Kill(pid);
    }
  }

  std::string name_;
  fs::path runtime_;
  std::string display_;
  pid_t pid_ = -1;
  std::vector<pid_t> clients_;
};

}  // namespace e2e
