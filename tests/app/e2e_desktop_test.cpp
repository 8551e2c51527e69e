// The saver on a desktop as its users meet it: without a display, the settings run ended by a signal, the
// "Website" button without a browser, and on Wayland (headless sway with two outputs) the start on every
// output, an idle daemon starting the saver and input from virtual devices ending it. Tests that need a
// tool this machine lacks are skipped.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/E2eSupport.h"
#include "player/ConfigDialogModel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace e2e;

fs::path Home(const std::string& name) {
  const fs::path home = OutputDir() / ("desktop-" + name);
  fs::remove_all(home);
  fs::create_directories(home / "config");
  return home;
}

bool HasDesktopTools() {
  return MissingTool({"Xvfb", "xdotool", "import"}).empty();
}

TEST(DesktopSaver, WithoutADisplayOurMessageIsTheOnlyLine) {
  // No DISPLAY, no WAYLAND_DISPLAY and no XDG_RUNTIME_DIR, as in a bare console or a cron job.
  for (const char* arguments : {"/s", "/c", ""}) {
    const std::string command = std::string(
                                    "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "
                                    "XDG_CONFIG_HOME=") +
                                GK_TEST_OUTPUT "/no-display timeout 20 " GK_SAVER_PATH " " + arguments +
                                " 2>&1; echo \"exit $?\"";
    EXPECT_EQ(Output(command), "glimmerkit: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\nexit 1")
        << arguments;
  }
}

TEST(E2eDesktop, SettingsEndOnStopSignalsWithNothingWritten) {
  if (!HasDesktopTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  struct Case {
    std::vector<std::string> arguments;
    int signal;
    const char* keys;   // changes made before the signal
    const char* child;  // the dialog then open over the settings, if any
  };
  const Case cases[] = {
      {{"/c"}, SIGTERM, "Up", nullptr},                // Fill -> Fit, not kept
      {{}, SIGINT, "alt+s", "Sound Settings"},         // Ctrl+C with the sound dialog open
      {{"/c"}, SIGTERM, "alt+d", "Display Settings"},  // and with the display dialog open
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "signal-" + std::to_string(number++);
    const fs::path home = Home(name);
    std::vector<std::string> argv = {GK_SAVER_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SaverRun settings("desktop-" + name, argv, DialogEnv(x, home / "config"));
    ASSERT_TRUE(Focus(x, "Glimmerkit")) << settings.Log();
    // Opening has written every monitor's defaults; nothing may change the file after that.
    const fs::path file = home / "config" / "glimmerkit" / "settings.ini";
    const std::string opened = ReadText(file);
    EXPECT_FALSE(opened.empty());
    Keys(x, c.keys);
    if (c.child) {
      ASSERT_TRUE(Focus(x, c.child)) << name;
      Keys(x, "End space");  // the volume at the far end and Mute, or the next mode
    }
    settings.Signal(c.signal);
    EXPECT_TRUE(settings.ExitsWith(0)) << name;
    EXPECT_EQ(ReadText(file), opened) << name;
    EXPECT_FALSE(Visible(x, "Glimmerkit")) << name;
    EXPECT_EQ(settings.Log(), "") << name;
  }
}

TEST(E2eDesktop, WebsiteWithoutABrowserGivesTheAddressToCopy) {
  if (!HasDesktopTools()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  // No desktop handler for web addresses either way; then no xdg-open at all, or one that finds nothing
  // (as xdg-utils does on a system without a browser: it ends with status 3).
  struct Case {
    const char* name;
    bool xdgOpen;
  };
  for (Case c : {Case{"no-xdg-open", false}, Case{"xdg-open-finds-nothing", true}}) {
    const fs::path home = Home(std::string("website-") + c.name);
    fs::create_directories(home / "bin");
    fs::create_directories(home / "empty");
    if (c.xdgOpen) {
      std::ofstream(home / "bin" / "xdg-open")
          << "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\n"
             "exit 3\n";
      fs::permissions(home / "bin" / "xdg-open", fs::perms::owner_all);
    }
    const std::string empty = (home / "empty").string();
    SaverRun settings("desktop-website-" + std::string(c.name), {GK_SAVER_PATH, "/c"},
                      DialogEnv(x, home / "config",
                                {"PATH=" + (home / "bin").string(), "XDG_DATA_HOME=" + empty,
                                 "XDG_DATA_DIRS=" + empty, "XDG_CONFIG_DIRS=" + empty, "GIO_USE_VFS=local"}));
    ASSERT_TRUE(Focus(x, "Glimmerkit")) << settings.Log();
    Keys(x, "alt+w");
    ASSERT_TRUE(Focus(x, "No Web Browser")) << c.name << ": " << settings.Log();
    x.Screenshot(std::string("desktop-website-") + c.name);
    EXPECT_NE(settings.Log().find("glimmerkit: no browser:"), std::string::npos) << settings.Log();
    Keys(x, "Return");  // "Copy Address" closes the message
    WaitUntil([&] { return !Visible(x, "No Web Browser"); }, 10s);
    EXPECT_FALSE(Visible(x, "No Web Browser")) << c.name;
    // The settings are still open, and end as usual.
    ASSERT_TRUE(Focus(x, "Glimmerkit")) << c.name;
    Keys(x, "Escape");
    EXPECT_TRUE(settings.ExitsWith(0)) << c.name;
  }
}

// The round show covers the output: grey everywhere but the white disc in the middle (not the compositor's
// plain grey, not the black of the loading picture).
bool ShowsTheShow(const gk::image::Image& shot) {
  if (shot.width == 0) return false;
  const int w = int(shot.width), h = int(shot.height);
  if (LitShare(shot, {0, 0, w, h}) < 0.99) return false;
  const std::uint32_t middle = Pixel(shot, w / 2, h / 2), corner = Pixel(shot, 4, 4);
  return (middle & 0xFF) > 200 && (corner & 0xFF) < 200;
}

TEST(E2eDesktop, OnWaylandEveryOutputShowsTheShowWithinSecondsOfTheFirst) {
  if (const std::string tool = MissingTool({"sway", "grim", "setpriv"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  HeadlessSway sway("desktop-sway");
  if (!sway.Ready()) GTEST_SKIP() << "headless sway did not start: " << sway.Log();
  SaverRun saver("desktop-wayland-start", sway.AsUser(sway.SaverEnv(), {GK_SAVER_PATH, "/s"}));
  // When each output first shows the show, looked at in turn until both do (the saver runs at a low
  // priority: on a busy machine its loading picture may stay a long while).
  std::map<std::string, std::chrono::steady_clock::time_point> shown;
  const auto end = std::chrono::steady_clock::now() + 240s;
  while (shown.size() < 2 && std::chrono::steady_clock::now() < end) {
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) {
      if (shown.count(output)) continue;
      if (ShowsTheShow(sway.Screenshot(std::string("desktop-wayland-start-") + output, output)))
        shown[output] = std::chrono::steady_clock::now();
    }
  }
  ASSERT_EQ(shown.size(), 2u) << saver.Log();
  const auto apart = std::chrono::abs(shown["HEADLESS-1"] - shown["HEADLESS-2"]);
  EXPECT_LE(apart, 3s) << std::chrono::duration<double>(apart).count() << " s apart";
}

// A pointer of our own through the compositor's virtual-pointer protocol (wlr-virtual-pointer-unstable-v1,
// version 1), declared here: Debian packages no client for it.
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
extern const wl_interface kVirtualPointerInterface;
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualPointerInterface};
const wl_message kManagerRequests[] = {{"create_virtual_pointer", "?on", kCreateTypes},
                                       {"destroy", "", kNoTypes}};
const wl_interface kManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};
const wl_message kPointerRequests[] = {{"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
                                       {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
                                       {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
                                       {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
                                       {"destroy", "", kNoTypes}};
const wl_interface kVirtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

class VirtualPointer {
 public:
  explicit VirtualPointer(const fs::path& socket) {
    display = wl_display_connect(socket.c_str());
    if (!display) return;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
          auto* self = static_cast<VirtualPointer*>(data);
          if (std::string_view(interface) == "wl_seat" && !self->seat)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
          if (std::string_view(interface) == kManagerInterface.name)
            self->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(display);
    if (manager) pointer = wl_proxy_marshal_flags(manager, 0, &kVirtualPointerInterface, 1, 0, seat, nullptr);
    wl_display_roundtrip(display);
  }
  ~VirtualPointer() {
    if (display) wl_display_disconnect(display);
  }
  bool Ready() const { return pointer != nullptr; }
  void Move(double dx, double dy) {
    wl_proxy_marshal_flags(pointer, 0, nullptr, 1, 0, Now(), wl_fixed_from_double(dx),
                           wl_fixed_from_double(dy));
    Frame();
  }
  void Click() {
    wl_proxy_marshal_flags(pointer, 2, nullptr, 1, 0, Now(), BTN_LEFT, 1u);
    Frame();
    wl_proxy_marshal_flags(pointer, 2, nullptr, 1, 0, Now(), BTN_LEFT, 0u);
    Frame();
  }

 private:
  void Frame() {
    wl_proxy_marshal_flags(pointer, 4, nullptr, 1, 0);
    wl_display_roundtrip(display);
  }
  static uint32_t Now() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  wl_display* display = nullptr;
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_proxy* pointer = nullptr;
};

TEST(E2eDesktop, OnWaylandAnIdleDaemonStartsTheSaverAndVirtualInputEndsIt) {
  if (const std::string tool = MissingTool({"sway", "grim", "setpriv"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  if (const std::string tool = MissingTool({"swayidle", "wtype"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  HeadlessSway sway("desktop-sway");
  if (!sway.Ready()) GTEST_SKIP() << "headless sway did not start: " << sway.Log();
  // As the README shows it: swayidle runs the saver after a few idle seconds. Each run leaves its exit
  // status in a file of its own, numbered in order.
  const fs::path runs = sway.Runtime() / "runs";
  const std::string command = "n=$(ls " + runs.string() +
                              " 2>/dev/null | wc -l); " GK_SAVER_PATH " /s; echo $? > " + runs.string() +
                              "/run-$n";
  fs::create_directories(runs);
  if (getuid() == 0) std::system(("chown nobody " + runs.string()).c_str());
  auto env = sway.SaverEnv();
  sway.Start(env, {"swayidle", "-w", "timeout", "2", command}, "desktop-swayidle");
  const std::string saverLog = "desktop-swayidle";

  // Idle: the saver covers both outputs.
  auto bothShowTheShow = [&](const std::string& name) {
    return WaitUntil(
        [&] {
          return ShowsTheShow(sway.Screenshot(name + "-1", "HEADLESS-1")) &&
                 ShowsTheShow(sway.Screenshot(name + "-2", "HEADLESS-2"));
        },
        240s, 500ms);
  };
  // A run's exit status once it has ended (empty while it runs), waiting at most `wait`.
  auto runEnded = [&](int run, std::chrono::seconds wait) {
    const fs::path status = runs / ("run-" + std::to_string(run));
    WaitUntil([&] { return !ReadText(status).empty(); }, wait);
    return ReadText(status);
  };
  ASSERT_TRUE(bothShowTheShow("desktop-idle-started")) << ReadText(OutputDir() / (saverLog + ".log"));

  // A key from a virtual keyboard ends the run. The keyboard appears with wtype: it waits a moment
  // before its key, so that the saver has taken the new keyboard (on a desktop one is always there).
  // The saver may take a while to answer at its low priority on a busy machine: keys until it does.
  std::string ended;
  const auto keysEnd = std::chrono::steady_clock::now() + 180s;
  while (ended.empty() && std::chrono::steady_clock::now() < keysEnd) {
    const pid_t key = sway.Start({}, {"wtype", "-s", "3000", "x"}, "desktop-wtype");
    EXPECT_EQ(WaitExit(key, 30s), std::optional<int>(0)) << ReadText(OutputDir() / "desktop-wtype.log");
    ended = runEnded(0, 10s);
  }
  EXPECT_EQ(ended, "0\n") << ReadText(OutputDir() / (saverLog + ".log"));

  // A pointer of our own before the next run; idle again, the daemon starts the saver again, and a
  // click ends it.
  VirtualPointer pointer(sway.Socket());
  ASSERT_TRUE(pointer.Ready()) << "the compositor offers no virtual pointer";
  ASSERT_TRUE(bothShowTheShow("desktop-idle-again")) << ReadText(OutputDir() / (saverLog + ".log"));
  ended.clear();
  const auto clicksEnd = std::chrono::steady_clock::now() + 180s;
  for (int step = 0; ended.empty() && std::chrono::steady_clock::now() < clicksEnd; ++step) {
    pointer.Move(step % 2 ? 40 : -40, 0);
    pointer.Click();
    ended = runEnded(1, 5s);
  }
  EXPECT_EQ(ended, "0\n") << ReadText(OutputDir() / (saverLog + ".log"));
}

}  // namespace
