// For tests that need an X server: when the environment has none ($DISPLAY unset), starts a private Xvfb
// on a free display number and points $DISPLAY at it for as long as the object lives. Without Xvfb,
// Ready() is false and the test skips.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace gk::testing {

class PrivateXServer {
 public:
  PrivateXServer() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
      ready = true;
      return;
    }
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    for (int n = 300 + getpid() % 200; n < 700; ++n) {
      const std::string number = std::to_string(n);
      if (std::filesystem::exists("/tmp/.X11-unix/X" + number) ||
          std::filesystem::exists("/tmp/.X" + number + "-lock"))
        continue;
      name = ":" + number;
      break;
    }
    if (name.empty()) return;
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return;
    // Ready once the server's socket answers a client.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string probe = "xdpyinfo -display " + name + " >/dev/null 2>&1";
    const bool canProbe = std::system("command -v xdpyinfo >/dev/null 2>&1") == 0;
    while (std::chrono::steady_clock::now() < end) {
      const std::string socket = "/tmp/.X11-unix/X" + name.substr(1);
      if (std::filesystem::exists(socket) && (!canProbe || std::system(probe.c_str()) == 0)) {
        ready = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ready) setenv("DISPLAY", name.c_str(), 1);
  }
  ~PrivateXServer() {
    if (pid <= 0) return;
    unsetenv("DISPLAY");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool Ready() const { return ready; }

 private:
  std::string name;
  pid_t pid = -1;
  bool ready = false;
};

}  // namespace gk::testing
