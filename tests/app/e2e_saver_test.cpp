// The saver end to end: the real program under a private Xvfb, looked at through screenshots and driven
// with xdotool. Each test starts its own X server on a free display and stops it. Without Xvfb, xdotool
// or ImageMagick the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/E2eSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace e2e;

// A window that a saver host made (the settings dialog's preview pane, the saver daemon's window) on
// the test's X server. Destroying it is how the host ends the run.
class HostWindow {
 public:
  HostWindow(const XServer& x, int left, int top, unsigned width, unsigned height)
      : display_(OpenDisplay(x.Name())) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), left, top, width, height, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~HostWindow() {
    if (display_) XCloseDisplay(display_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool Ready() const { return display_ != nullptr; }
  std::string Id() const { return std::to_string(window_); }
  void Destroy() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_ = 0;
};

// A window of another program, destroyed from outside as a misbehaving program would.
void DestroyWindowOf(const XServer& x, unsigned long window) {
  Display* display = OpenDisplay(x.Name());
  ASSERT_TRUE(display);
  XDestroyWindow(display, window);
  XSync(display, False);
  XCloseDisplay(display);
}

// The bounding box of the white pixels (the error box's face) inside the region.
std::optional<Region> WhiteBox(const gk::image::Image& image, Region r) {
  Region box{1 << 30, 1 << 30, -1, -1};
  for (int y = r.top; y < r.bottom && y < int(image.height); ++y)
    for (int x = r.left; x < r.right && x < int(image.width); ++x)
      if (Pixel(image, x, y) == 0xFFFFFF) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  if (box.right < 0) return std::nullopt;
  return box;
}

class E2eSaver : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = MissingTool({"Xvfb", "xdotool", "import"}); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    config = FreshTestFolder("config-");
  }

  std::vector<std::string> Env(const XServer& x, std::vector<std::string> more = {}) const {
    // The screenshots look for a lit screen: play the bright three-slide show rather than the night-time
    // built-in demo, unless the test names its own show.
    bool named = false;
    for (const auto& v : more) named = named || v.rfind("GLIMMERKIT_DOCUMENT=", 0) == 0;
    if (!named) more.push_back("GLIMMERKIT_DOCUMENT=" GK_TEST_FIXTURES "/../../assets/demo/demo.show");
    return RunEnv(x, config, more);
  }

  // The player's and the saver's stored values, written as the settings dialogs write them.
  void WriteSettings(const std::string& values) const { e2e::WriteSettings(config, values); }

  fs::path config;
};

TEST_F(E2eSaver, TestModePlaysTheShowInA600x400Window) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  SaverRun saver("test-mode", {GK_SAVER_PATH, "/t"}, Env(x));
  // The window's client area sits at (50, 50) and is 600 x 400; without a window manager nothing frames it.
  ASSERT_TRUE(saver.ShowsLit(x, {50, 50, 650, 450}));
  const auto shot = x.Screenshot("test-mode-outside");
  ASSERT_EQ(shot.width, 1024u);
  EXPECT_LT(LitShare(shot, {660, 460, 1024, 768}), 0.01);
  EXPECT_EQ(
      x.Run(
          "xdotool search --name '^Glimmerkit$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: 600x400'"),
      0);

  // Keys do not end a test run; the host stopping it does, cleanly.
  x.Run("xdotool key space");
  ASSERT_FALSE(saver.EndsWithin(500ms)) << "a key ended the test run\n" << saver.Log();
  saver.Signal(SIGTERM);
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, SaverModeCoversTheScreenAndAKeyEndsIt) {
  XServer x(800, 600);
  ASSERT_TRUE(x.Ready());
  SaverRun saver("saver-mode", {GK_SAVER_PATH, "/s"}, Env(x));
  ASSERT_TRUE(saver.ShowsLit(x, {0, 0, 800, 600}));
  EXPECT_EQ(
      x.Run(
          "xdotool search --name '^Glimmerkit$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: 800x600'"),
      0);

  x.Run("xdotool key space");
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, SaverModeEndsAtTheSixthDistinctMousePosition) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  x.Run("xdotool mousemove 10 10");
  SaverRun saver("mouse", {GK_SAVER_PATH, "/s"}, Env(x));
  // Motion counts once the show is up.
  ASSERT_TRUE(saver.ShowsLit(x, {0, 0, 640, 480}));
  for (int i = 1; i <= 5; ++i) {
    x.Run("xdotool mousemove " + std::to_string(100 + 20 * i) + " 200");
    std::this_thread::sleep_for(150ms);
  }
  EXPECT_FALSE(saver.EndsWithin(500ms)) << "five positions ended the run";
  x.Run("xdotool mousemove 300 300");
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, SaverModeCoversTwoMonitorsAndAKeyEndsIt) {
  if (!XorgDummyAvailable()) GTEST_SKIP() << "Xorg with the dummy driver is not installed";
  XServer x(0, 0, XServer::Kind::XorgDummy);
  ASSERT_TRUE(x.Ready());
  ASSERT_TRUE(SwitchOnTwoMonitors(x));

  SaverRun saver("two-monitors", {GK_SAVER_PATH, "/s"}, Env(x));
  // One window and one show per monitor.
  ASSERT_TRUE(saver.ShowsLit(x, {0, 0, 1024, 768}, "two-monitors-left"));
  ASSERT_TRUE(saver.ShowsLit(x, {1024, 0, 2048, 768}, "two-monitors-right"));
  EXPECT_GE(x.Screenshot("two-monitors").width, 2048u);
  EXPECT_EQ(x.Run("xwininfo -root -tree | grep -q '\"Glimmerkit\".* 1024x768+0+0'"), 0);
  EXPECT_EQ(x.Run("xwininfo -root -tree | grep -q '\"Glimmerkit\".* 1024x768+1024+0'"), 0);

  x.Run("xdotool key space");
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, PlaysInsideAWindowThatTheHostMade) {
  XServer x(800, 600);
  ASSERT_TRUE(x.Ready());
  HostWindow host(x, 100, 120, 320, 240);
  ASSERT_TRUE(host.Ready());

  SaverRun saver("window-id", {GK_SAVER_PATH, "-window-id", host.Id()}, Env(x));
  ASSERT_TRUE(saver.ShowsLit(x, {100, 120, 420, 360}));
  EXPECT_LT(LitShare(x.Screenshot("window-id-outside"), {450, 380, 800, 600}), 0.01);

  // The host ends the run by destroying its window.
  host.Destroy();
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, PlaysInTheRootWindow) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  SaverRun root("root", {GK_SAVER_PATH, "-root"}, Env(x));
  ASSERT_TRUE(root.ShowsLit(x, {0, 0, 640, 480}));
  root.Signal(SIGTERM);
  EXPECT_TRUE(root.ExitsWith(0));
}

TEST_F(E2eSaver, PlaysInTheWindowThatXscreensaverNames) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  HostWindow host(x, 300, 200, 200, 150);
  ASSERT_TRUE(host.Ready());
  SaverRun saver("xscreensaver", {GK_SAVER_PATH}, Env(x, {"XSCREENSAVER_WINDOW=" + host.Id()}));
  ASSERT_TRUE(saver.ShowsLit(x, {300, 200, 500, 350}));
  host.Destroy();
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, APreviewWithoutARenderingDeviceSaysSoInTheWholeWindow) {
  XServer x(800, 600);
  ASSERT_TRUE(x.Ready());
  HostWindow host(x, 100, 120, 320, 240);
  ASSERT_TRUE(host.Ready());

  // No GL driver can be loaded: no device can be made in the preview.
  SaverRun saver("no-preview", {GK_SAVER_PATH, "/p", host.Id()},
                 Env(x, {"LIBGL_DRIVERS_PATH=/nonexistent", "GALLIUM_DRIVER=none"}));
  // The message fills the window: its face is the whole window but the one-pixel frame.
  gk::image::Image shot;
  std::optional<Region> face;
  saver.WaitFor([&] {
    shot = x.Screenshot("no-preview");
    face = WhiteBox(shot, {0, 0, 800, 600});
    return face && face->right == 419 && face->bottom == 359;
  });
  ASSERT_TRUE(saver.Running());
  ASSERT_TRUE(face.has_value());
  EXPECT_EQ(face->left, 101);
  EXPECT_EQ(face->top, 121);
  EXPECT_EQ(face->right, 419);
  EXPECT_EQ(face->bottom, 359);
  long dark = 0;
  for (int y = face->top; y < face->bottom; ++y)
    for (int x2 = face->left; x2 < face->right; ++x2) dark += Pixel(shot, x2, y) < 0x404040;
  EXPECT_GT(dark, 50);

  host.Destroy();
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, AWindowThatDoesNotExistIsAClearError) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{GK_SAVER_PATH, "-window-id", "0x1a2b3c4"},
        std::vector<std::string>{GK_SAVER_PATH, "/p", "31415926"}}) {
    SaverRun saver("bad-window", args, Env(x));
    EXPECT_TRUE(saver.ExitsWith(1)) << args[1];
    EXPECT_NE(saver.Log().find("does not exist"), std::string::npos) << saver.Log();
  }
}

TEST_F(E2eSaver, AShowThatCannotBeLoadedDriftsItsMessage) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  const fs::path garbage = OutputDir() / "garbage.show";
  {
    std::ofstream out(garbage, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) & 0xFF));
  }
  SaverRun saver("bad-show", {GK_SAVER_PATH, "/s"}, Env(x, {"GLIMMERKIT_DOCUMENT=" + garbage.string()}));
  // On a busy machine the message may take a while to appear (the white "Loading..." picture comes
  // first: only a box of the message's width counts).
  gk::image::Image first;
  std::optional<Region> a;
  saver.WaitFor(
      [&] {
        first = x.Screenshot("bad-show-1");
        a = WhiteBox(first, {0, 0, 1024, 768});
        return a && a->right - a->left > 250;
      },
      60s, 300ms);
  ASSERT_TRUE(saver.Running());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->right - a->left, 298);  // 300 x 150 with its black frame
  EXPECT_EQ(a->bottom - a->top, 148);
  // It drifts: about 102 px/s across and 38 px/s down on this screen, bouncing at the edges.
  std::optional<Region> b;
  EXPECT_TRUE(saver.WaitFor(
      [&] {
        b = WhiteBox(x.Screenshot("bad-show-2"), {0, 0, 1024, 768});
        return b && std::abs(b->left - a->left) > 20 && std::abs(b->top - a->top) > 5;
      },
      20s, 300ms))
      << "the message stays at " << a->left << ", " << a->top;
  // The text is drawn in the box.
  long dark = 0;
  for (int y = a->top; y < a->bottom; ++y)
    for (int x2 = a->left; x2 < a->right; ++x2) dark += Pixel(first, x2, y) < 0x404040;
  EXPECT_GT(dark, 100);
  EXPECT_NE(saver.Log().find("Could not load required media."), std::string::npos);

  x.Run("xdotool key Escape");
  EXPECT_TRUE(saver.ExitsWith(0));
}

constexpr char kPlayerKey[] = "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\]\n";

// The bounding box of the (nearly) white pixels inside the region.
std::optional<Region> BrightBox(const gk::image::Image& image, Region r) {
  Region box{1 << 30, 1 << 30, -1, -1};
  for (int y = r.top; y < r.bottom && y < int(image.height); ++y)
    for (int x = r.left; x < r.right && x < int(image.width); ++x)
      if ((Pixel(image, x, y) & 0xFF) > 0xE0 && ((Pixel(image, x, y) >> 16) & 0xFF) > 0xE0) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  if (box.right < 0) return std::nullopt;
  return box;
}

TEST_F(E2eSaver, StoredFitShowsTheWholePictureBetweenBars) {
  XServer x(800, 600);
  ASSERT_TRUE(x.Ready());
  WriteSettings(std::string(kPlayerKey) + "\"\\\"PicPos\\\"\" = dword:1\n");
  SaverRun saver("fit", {GK_SAVER_PATH, "/s"}, Env(x, {kRoundShow}));
  // The square picture stands 600 pixels high in the middle: black bars of 100 pixels either side.
  gk::image::Image shot;
  saver.WaitFor([&] {
    shot = x.Screenshot("fit");
    return LitShare(shot, {105, 0, 695, 600}) > 0.99;
  });
  ASSERT_TRUE(saver.Running());
  EXPECT_LT(LitShare(shot, {0, 0, 95, 600}), 0.01);
  EXPECT_LT(LitShare(shot, {705, 0, 800, 600}), 0.01);
  EXPECT_GT(LitShare(shot, {105, 0, 695, 600}), 0.99);
  x.Run("xdotool key space");
  EXPECT_TRUE(saver.ExitsWith(0));
}

// Waits for a top-level window named title to exist (at most ten seconds), then moves the pointer through
// the positions at once. False when no such window appeared.
bool MoveWhenWindowAppears(const XServer& x, const char* title,
                           const std::vector<std::pair<int, int>>& positions) {
  Display* display = OpenDisplay(x.Name());
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  bool found = false;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!found && std::chrono::steady_clock::now() < end) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        // The saver makes and destroys windows meanwhile: one that is gone by now is simply not it.
        XErrorTrap gone;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
          found = std::string(name) == title;
          XFree(name);
        }
        XSync(display, False);
      }
      if (children) XFree(children);
    }
    if (!found) std::this_thread::sleep_for(5ms);
  }
  if (found) {
    for (auto [px, py] : positions) {
      XWarpPointer(display, 0, root, 0, 0, 0, 0, px, py);
      XSync(display, False);
    }
  }
  XCloseDisplay(display);
  return found;
}

TEST_F(E2eSaver, MotionWhileTheWindowsAppearDoesNotEndTheRun) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  x.Run("xdotool mousemove 10 10");
  SaverRun saver("startup-motion", {GK_SAVER_PATH, "/s"}, Env(x));
  // Eight moves as soon as the window is there, while the devices are still being made.
  std::vector<std::pair<int, int>> moves;
  for (int i = 1; i <= 8; ++i) moves.push_back({20 + 30 * i, 40 + 20 * i});
  ASSERT_TRUE(MoveWhenWindowAppears(x, "Glimmerkit", moves)) << saver.Log();
  // Start-up is over once the show is up; the motion during it did not end the run.
  ASSERT_TRUE(saver.ShowsLit(x, {0, 0, 640, 480}));
  // Movement after start-up still counts.
  for (int i = 1; i <= 6; ++i) {
    x.Run("xdotool mousemove " + std::to_string(300 + 15 * i) + " 300");
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, ADestroyedSaverWindowEndsTheRun) {
  for (const char* mode : {"/s", "/t"}) {
    XServer x(640, 480);
    ASSERT_TRUE(x.Ready());
    const std::string log = std::string("destroyed-window") + (mode[1] == 's' ? "-s" : "-t");
    SaverRun saver(log, {GK_SAVER_PATH, mode}, Env(x));
    ASSERT_TRUE(saver.ShowsLit(x, {50, 50, 650, 450})) << mode;
    const std::string id = x.Read("xdotool search --name '^Glimmerkit$' 2>/dev/null | head -1");
    ASSERT_FALSE(id.empty()) << mode;
    DestroyWindowOf(x, std::stoul(id));
    EXPECT_TRUE(saver.ExitsWith(0)) << mode;
  }
}

TEST_F(E2eSaver, TheSoftwareRendererKeepsARoundObjectRoundOnMonitorsOfTwoShapes) {
  if (!XorgDummyAvailable()) GTEST_SKIP() << "Xorg with the dummy driver is not installed";
  XServer x(0, 0, XServer::Kind::XorgDummy);
  ASSERT_TRUE(x.Ready());
  ASSERT_EQ(x.Run("xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 >/dev/null 2>&1"), 0);
  x.Run("xrandr --newmode 1280x720_gk 74.25 1280 1390 1430 1650 720 725 730 750 >/dev/null 2>&1");
  x.Run("xrandr --addmode DUMMY1 1280x720_gk >/dev/null 2>&1");
  ASSERT_EQ(x.Run("xrandr --output DUMMY1 --mode 1280x720_gk --right-of DUMMY0 >/dev/null 2>&1"), 0);
  x.Run("xrandr -q >/dev/null 2>&1");
  // Fit, and the software renderer on both monitors.
  WriteSettings(
      std::string(kPlayerKey) + "\"\\\"PicPos\\\"\" = dword:1\n" +
      "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\Screen 1]\n\"Disable Hardware\" = dword:1\n"
      "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\Screen 2]\n\"Disable Hardware\" = dword:1\n");

  SaverRun saver("round", {GK_SAVER_PATH, "/s"}, Env(x, {kRoundShow, "LIBGL_ALWAYS_SOFTWARE=1"}));
  // The show is up once both monitors show their disc: a bright box at least half the monitor high (the
  // loading picture before it is a short line of text).
  const auto discShown = [](const gk::image::Image& shot, Region monitor) {
    const auto box = BrightBox(shot, monitor);
    return box && 2 * (box->bottom - box->top) >= monitor.bottom - monitor.top;
  };
  gk::image::Image shot;
  saver.WaitFor([&] {
    shot = x.Screenshot("round");
    return shot.width >= 2304 && discShown(shot, {0, 0, 1024, 768}) && discShown(shot, {1024, 0, 2304, 720});
  });
  ASSERT_TRUE(saver.Running());
  ASSERT_GE(shot.width, 2304u);
  // The disc is three quarters of the picture's height, which is the monitor's height under Fit.
  for (Region monitor : {Region{0, 0, 1024, 768}, Region{1024, 0, 2304, 720}}) {
    auto disc = BrightBox(shot, monitor);
    ASSERT_TRUE(disc.has_value()) << monitor.left;
    const int width = disc->right - disc->left, height = disc->bottom - disc->top;
    const int monitorHeight = monitor.bottom - monitor.top;
    EXPECT_NEAR(height, monitorHeight * 3 / 4, monitorHeight / 50) << "monitor at " << monitor.left;
    EXPECT_NEAR(width, height, height / 50)
        << "monitor at " << monitor.left << ": " << width << " x " << height;
    EXPECT_NEAR((disc->left + disc->right) / 2, (monitor.left + monitor.right) / 2, 4) << monitor.left;
  }
  x.Run("xdotool key space");
  EXPECT_TRUE(saver.ExitsWith(0));
}

// A private message bus standing in for the system bus, with python-dbusmock playing logind on it.
class MockLogind {
 public:
  MockLogind() {
    const fs::path addressFile = OutputDir() / "bus-address.txt";
    fs::remove(addressFile);
    bus = Spawn({"dbus-daemon", "--session", "--print-address=1", "--nofork"}, {}, addressFile);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (address.empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(50ms);
      std::string text = ReadText(addressFile);
      if (auto line = text.find('\n'); line != std::string::npos) address = text.substr(0, line);
    }
    if (address.empty()) return;
    mock = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"},
                 {"DBUS_SYSTEM_BUS_ADDRESS=" + address}, OutputDir() / "dbusmock.log");
    while (!ready && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      ready = std::system(("gdbus introspect --address '" + address +
                           "' -d org.freedesktop.login1 -o /org/freedesktop/login1 >/dev/null 2>&1")
                              .c_str()) == 0;
    }
  }
  ~MockLogind() {
    Kill(mock);
    Kill(bus);
  }
  bool Ready() const { return ready; }
  std::string Variable() const { return "DBUS_SYSTEM_BUS_ADDRESS=" + address; }
  // logind's announcement that the machine is about to sleep.
  bool AnnounceSleep() const {
    return std::system(("gdbus call --address '" + address +
                        "' -d org.freedesktop.login1 -o /org/freedesktop/login1 -m "
                        "org.freedesktop.DBus.Mock.EmitSignal"
                        " org.freedesktop.login1.Manager PrepareForSleep b '[<true>]' >/dev/null")
                           .c_str()) == 0;
  }

 private:
  pid_t bus = -1, mock = -1;
  std::string address;
  bool ready = false;
};

TEST_F(E2eSaver, TheSystemGoingToSleepEndsTheRun) {
  if (!OnPath("dbus-daemon") || !OnPath("gdbus") ||
      std::system("/usr/bin/python3 -c 'import dbusmock' 2>/dev/null") != 0)
    GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbusmock is not installed";
  MockLogind logind;
  ASSERT_TRUE(logind.Ready()) << ReadText(OutputDir() / "dbusmock.log");
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  for (const char* mode : {"/s", "/t"}) {
    const std::string log = std::string("sleep") + (mode[1] == 's' ? "-s" : "-t");
    SaverRun saver(log, {GK_SAVER_PATH, mode}, Env(x, {logind.Variable()}));
    ASSERT_TRUE(saver.ShowsLit(x, {50, 50, 590, 430})) << mode;
    ASSERT_TRUE(logind.AnnounceSleep());
    EXPECT_TRUE(saver.ExitsWith(0)) << mode;
  }
}

TEST_F(E2eSaver, WithoutASoundCardTheRunIsQuiet) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev/snd", error))
    if (entry.path().filename().string().rfind("pcm", 0) == 0)
      GTEST_SKIP() << "this machine has a sound card";
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  // The sound library as a user's machine has it, not the tests' silent driver.
  SaverRun saver("no-sound-card", {GK_SAVER_PATH, "/t"}, Env(x, {"SDL_AUDIODRIVER=alsa"}));
  ASSERT_TRUE(saver.ShowsLit(x, {50, 50, 590, 430}));
  saver.Signal(SIGTERM);
  EXPECT_TRUE(saver.ExitsWith(0));
  EXPECT_EQ(saver.Log(), "");
}

TEST_F(E2eSaver, OnWaylandTheSaverCoversEveryOutputFullScreen) {
  if (const std::string tool = MissingTool({"sway", "grim", "setpriv"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  HeadlessSway sway("sway");
  if (!sway.Ready()) GTEST_SKIP() << "headless sway did not start: " << sway.Log();
  SaverRun saver("wayland", sway.AsUser(sway.SaverEnv(), {GK_SAVER_PATH, "/s"}));
  // The show is up once both outputs are lit (the loading picture comes first).
  gk::image::Image shot;
  saver.WaitFor(
      [&] {
        shot = sway.Screenshot("wayland");
        return LitShare(shot, {0, 0, 1024, 768}) > 0.99 && LitShare(shot, {1024, 0, 1824, 600}) > 0.99 &&
               BrightBox(shot, {1024, 2, 1824, 598});
      },
      60s, 300ms);
  ASSERT_TRUE(saver.Running());
  ASSERT_EQ(shot.width, 1824u);
  // Each output shows the whole show edge to edge (Fill: grey and the white disc, no black, no frame), and
  // the disc is round on both.
  for (Region output : {Region{0, 0, 1024, 768}, Region{1024, 0, 1824, 600}}) {
    EXPECT_GT(LitShare(shot, output), 0.99) << "output at " << output.left;
    auto disc = BrightBox(shot, {output.left, output.top + 2, output.right, output.bottom - 2});
    ASSERT_TRUE(disc.has_value()) << output.left;
    // Fill: the square picture covers the output's width, so the disc spans its whole height; round, it
    // is as wide as that.
    const int height = output.bottom - output.top;
    EXPECT_NEAR(disc->right - disc->left, height, height / 50) << "output at " << output.left;
    EXPECT_NEAR((disc->left + disc->right) / 2, (output.left + output.right) / 2, 4) << output.left;
  }
  saver.Signal(SIGTERM);
  EXPECT_TRUE(saver.ExitsWith(0));
}

// Monitors that change while the saver runs. The round show under Fit: on every monitor the disc stands
// three quarters of the monitor's height, round and in the middle, whatever the monitor's shape.
::testing::AssertionResult ShowsRoundDisc(const gk::image::Image& shot, Region monitor) {
  if (shot.width < unsigned(monitor.right) || shot.height < unsigned(monitor.bottom))
    return ::testing::AssertionFailure() << "the screen is " << shot.width << " x " << shot.height;
  auto disc = BrightBox(shot, monitor);
  if (!disc) return ::testing::AssertionFailure() << "no disc on the monitor at " << monitor.left;
  const int width = disc->right - disc->left, height = disc->bottom - disc->top;
  const int monitorHeight = monitor.bottom - monitor.top;
  if (std::abs(height - monitorHeight * 3 / 4) > monitorHeight / 50 ||
      std::abs(width - height) > height / 50 ||
      std::abs((disc->left + disc->right) / 2 - (monitor.left + monitor.right) / 2) > 4 ||
      std::abs((disc->top + disc->bottom) / 2 - (monitor.top + monitor.bottom) / 2) > 4)
    return ::testing::AssertionFailure() << "the disc on the monitor at " << monitor.left << " is " << width
                                         << " x " << height << " at " << disc->left << "," << disc->top;
  return ::testing::AssertionSuccess();
}

// Screenshots a moment apart until every monitor shows its disc (at most twenty seconds: the windows
// and devices are made again, and each show starts with its loading picture).
template <typename Shoot>
::testing::AssertionResult EveryMonitorShowsRoundDisc(Shoot shoot, const std::vector<Region>& monitors) {
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  const auto end = std::chrono::steady_clock::now() + 20s;
  do {
    std::this_thread::sleep_for(500ms);
    const gk::image::Image shot = shoot();
    result = ::testing::AssertionSuccess();
    for (Region monitor : monitors) {
      result = ShowsRoundDisc(shot, monitor);
      if (!result) break;
    }
  } while (!result && std::chrono::steady_clock::now() < end);
  return result;
}

TEST_F(E2eSaver, TheSaverFollowsMonitorsThatChangeDuringTheRun) {
  if (!XorgDummyAvailable()) GTEST_SKIP() << "Xorg with the dummy driver is not installed";
  XServer x(0, 0, XServer::Kind::XorgDummy);
  ASSERT_TRUE(x.Ready());
  ASSERT_TRUE(SwitchOnTwoMonitors(x));
  x.Run("xrandr --newmode 1280x720_gk 74.25 1280 1390 1430 1650 720 725 730 750 >/dev/null 2>&1");
  x.Run("xrandr --addmode DUMMY1 1280x720_gk >/dev/null 2>&1");
  x.Run("xrandr -q >/dev/null 2>&1");
  x.Run("xdotool mousemove 10 10");
  WriteSettings(std::string(kPlayerKey) + "\"\\\"PicPos\\\"\" = dword:1\n");
  SaverRun saver("display-change", {GK_SAVER_PATH, "/s"}, Env(x, {kRoundShow}));
  // The saver's windows, by their geometry, in order.
  auto windows = [&] {
    return x.Read(
        "xwininfo -root -tree | grep '\"Glimmerkit\"' | grep -oE '[0-9]+x[0-9]+\\+[0-9]+\\+[0-9]+' | sort |"
        " tr '\\n' ' '");
  };
  const Region left{0, 0, 1024, 768};
  ASSERT_TRUE(EveryMonitorShowsRoundDisc([&] { return x.Screenshot("display-change-0"); },
                                         {left, {1024, 0, 2048, 768}}))
      << saver.Log();

  struct Change {
    const char* command;
    const char* name;
    const char* windows;
    std::vector<Region> monitors;
  };
  const Change changes[] = {
      // Another mode of another shape: the window follows and the picture keeps its shape.
      {"xrandr --output DUMMY1 --mode 1280x720_gk",
       "display-change-mode",
       "1024x768+0+0 1280x720+1024+0 ",
       {left, {1024, 0, 2304, 720}}},
      // Two monitors to one: the remaining one goes on playing.
      {"xrandr --output DUMMY1 --off", "display-change-off", "1024x768+0+0 ", {left}},
      // And back: the monitor that comes on gets its show.
      {"xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0",
       "display-change-on",
       "1024x768+0+0 1024x768+1024+0 ",
       {left, {1024, 0, 2048, 768}}},
  };
  for (const Change& change : changes) {
    ASSERT_EQ(x.Run(std::string(change.command) + " >/dev/null 2>&1"), 0) << change.command;
    // The windows made again on the new monitors (a monitor that stays may show its old picture until then).
    saver.WaitFor([&] { return windows() == change.windows; }, 20s);
    EXPECT_EQ(windows(), change.windows) << change.command;
    EXPECT_TRUE(EveryMonitorShowsRoundDisc([&] { return x.Screenshot(change.name); }, change.monitors))
        << change.command << "\n"
        << saver.Log();
    // The change and the windows made again are no input: the run goes on.
    ASSERT_TRUE(saver.Running()) << change.command;
  }
  // Input still ends it.
  x.Run("xdotool key space");
  EXPECT_TRUE(saver.ExitsWith(0));
}

TEST_F(E2eSaver, OnWaylandTheSaverFollowsOutputsThatChangeDuringTheRun) {
  if (const std::string tool = MissingTool({"sway", "swaymsg", "grim", "setpriv"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  HeadlessSway sway("sway");
  if (!sway.Ready()) GTEST_SKIP() << "headless sway did not start: " << sway.Log();
  sway.WriteSettings(std::string(kPlayerKey) + "\"\\\"PicPos\\\"\" = dword:1\n");
  SaverRun saver("wayland-change", sway.AsUser(sway.SaverEnv(), {GK_SAVER_PATH, "/s"}));
  const Region first{0, 0, 1024, 768};
  ASSERT_TRUE(EveryMonitorShowsRoundDisc([&] { return sway.Screenshot("wayland-change-0"); },
                                         {first, {1024, 0, 1824, 600}}))
      << saver.Log();
  // The second output takes another mode of another shape, then a third output is plugged in (the
  // headless compositor places it to the right of the others, 1920 x 1080).
  ASSERT_TRUE(sway.Command("output HEADLESS-2 mode 1280x720"));
  EXPECT_TRUE(EveryMonitorShowsRoundDisc([&] { return sway.Screenshot("wayland-change-mode"); },
                                         {first, {1024, 0, 2304, 720}}))
      << saver.Log();
  ASSERT_TRUE(saver.Running());
  ASSERT_TRUE(sway.Command("create_output"));
  EXPECT_TRUE(EveryMonitorShowsRoundDisc([&] { return sway.Screenshot("wayland-change-added"); },
                                         {first, {1024, 0, 2304, 720}, {2304, 0, 4224, 1080}}))
      << saver.Log();
  ASSERT_TRUE(saver.Running());
  saver.Signal(SIGTERM);
  EXPECT_TRUE(saver.ExitsWith(0));
}

}  // namespace
