// Helpers of the end-to-end tests: a private X server (Xvfb, or Xorg with the dummy driver for several
// monitors), child processes with their own environment, and looks at screenshots.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

inline fs::path OutputDir() {
  fs::path dir = fs::path(GK_TEST_OUTPUT) / "e2e";
  fs::create_directories(dir);
  return dir;
}

// A child process with extra environment variables; its standard output and error go to a file.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// The exit code, or nullopt when the process is still running after the timeout.
inline std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

inline void Kill(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// The exit code of a run that has been told to end; a run still going after ten seconds is killed.
inline std::optional<int> EndOf(pid_t pid) {
  auto code = WaitExit(pid, 10s);
  if (!code) Kill(pid);
  return code;
}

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

class XServer {
 public:
  // Xorg with the dummy driver instead of Xvfb: its RandR outputs can be switched on as further monitors.
  enum class Kind { Xvfb, XorgDummy };

  XServer(int width, int height, Kind kind = Kind::Xvfb) {
    for (int n = 90 + getpid() % 50; n < 300; ++n) {
      if (InUse(n)) continue;
      number = n;
      break;
    }
    display = ":" + std::to_string(number);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (kind == Kind::Xvfb) {
      pid = Spawn({"Xvfb", display, "-screen", "0", screen, "-br", "-nolisten", "tcp"}, {},
                  OutputDir() / ("xvfb" + std::to_string(number) + ".log"));
    } else {
      const fs::path config = OutputDir() / ("xorg-dummy" + std::to_string(number) + ".conf");
      std::ofstream(config) << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                               "  VideoRam 256000\nEndSection\n"
                               "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n"
                               "  VertRefresh 5.0-200.0\nEndSection\n"
                               "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                               "  Monitor \"monitor\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
                               "    Depth 24\n    Virtual 4096 2048\n  EndSubSection\nEndSection\n";
      const fs::path log = OutputDir() / ("xorg" + std::to_string(number) + ".log");
      pid = Spawn({"Xorg", display, "-config", config.string(), "-noreset", "-nolisten", "tcp", "-logfile",
                   log.string()},
                  {}, OutputDir() / ("xorg" + std::to_string(number) + ".out"));
    }
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (Display* d = XOpenDisplay(display.c_str())) {
        XCloseDisplay(d);
        ready = true;
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
  }
  // A server told to stop removes its lock and socket; one that does not is killed.
  ~XServer() {
    if (pid > 0) kill(pid, SIGTERM);
    if (!WaitExit(pid, 5s)) Kill(pid);
  }

  // Whether a live server holds display n. Servers that were killed leave their socket (and sometimes
  // their lock) behind: those numbers are free, the next server replaces the stale files.
  static bool InUse(int n) {
    std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
    long holder = 0;
    if (lock >> holder && holder > 0 && (kill(static_cast<pid_t>(holder), 0) == 0 || errno == EPERM)) return true;
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return false;
    Display* d = XOpenDisplay((":" + std::to_string(n)).c_str());
    if (!d) return false;
    XCloseDisplay(d);
    return true;
  }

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
  int number = 99;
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

}  // namespace e2e
