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
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    config = OutputDir() /
             ("config-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(config);
    fs::create_directories(config);
  }

  std::vector<std::string> Env(const XServer& x, std::vector<std::string> more = {}) const {
    // No session bus: with none named, GLib would start one for the display (dbus-launch), and that
    // one outlives the test.
    std::vector<std::string> env = {x.DisplayEnv(), "XDG_CONFIG_HOME=" + config.string(),
                                    "SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    env.insert(env.end(), more.begin(), more.end());
    // The screenshots look for a lit screen: play the bright three-slide show rather than the night-time
    // built-in demo, unless the test names its own show.
    bool named = false;
    for (const auto& v : more) named = named || v.rfind("GLIMMERKIT_DOCUMENT=", 0) == 0;
    if (!named) env.push_back("GLIMMERKIT_DOCUMENT=" GK_TEST_FIXTURES "/../../assets/demo/demo.show");
    return env;
  }

  fs::path Log(const std::string& name) const { return OutputDir() / (name + ".log"); }

  // The player's and the saver's stored values, written as the settings dialogs write them.
  void WriteSettings(const std::string& values) const {
    fs::create_directories(config / "glimmerkit");
    std::ofstream(config / "glimmerkit" / "settings.ini") << "glimmerkit-settings 1\n" << values;
  }

  fs::path config;
};

TEST_F(E2eSaver, TestModePlaysTheShowInA600x400Window) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  pid_t saver = Spawn({GK_SAVER_PATH, "/t"}, Env(x), Log("test-mode"));
  // The window's client area sits at (50, 50) and is 600 x 400; without a window manager nothing frames it.
  const double lit = WaitForLit(x, saver, {50, 50, 650, 450}, "test-mode");
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("test-mode"));
  EXPECT_GT(lit, 0.3);
  const auto shot = x.Screenshot("test-mode-outside");
  ASSERT_EQ(shot.width, 1024u);
  EXPECT_LT(LitShare(shot, {660, 460, 1024, 768}), 0.01);
  EXPECT_EQ(
      x.Run(
          "xdotool search --name '^Glimmerkit$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: 600x400'"),
      0);

  // Keys do not end a test run; the host stopping it does, cleanly.
  x.Run("xdotool key space");
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value());
  kill(saver, SIGTERM);
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("test-mode"));
}

TEST_F(E2eSaver, SaverModeCoversTheScreenAndAKeyEndsIt) {
  XServer x(800, 600);
  ASSERT_TRUE(x.Ready());
  pid_t saver = Spawn({GK_SAVER_PATH, "/s"}, Env(x), Log("saver-mode"));
  const double lit = WaitForLit(x, saver, {0, 0, 800, 600}, "saver-mode");
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("saver-mode"));
  EXPECT_GT(lit, 0.3);
  EXPECT_EQ(
      x.Run(
          "xdotool search --name '^Glimmerkit$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: 800x600'"),
      0);

  x.Run("xdotool key space");
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("saver-mode"));
}

TEST_F(E2eSaver, SaverModeEndsAtTheSixthDistinctMousePosition) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  x.Run("xdotool mousemove 10 10");
  pid_t saver = Spawn({GK_SAVER_PATH, "/s"}, Env(x), Log("mouse"));
  // Motion counts once the show is up.
  EXPECT_GT(WaitForLit(x, saver, {0, 0, 640, 480}, "mouse"), 0.3);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("mouse"));
  for (int i = 1; i <= 5; ++i) {
    x.Run("xdotool mousemove " + std::to_string(100 + 20 * i) + " 200");
    std::this_thread::sleep_for(150ms);
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(WaitExit(saver, 10ms).has_value()) << "five positions ended the run";
  x.Run("xdotool mousemove 300 300");
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("mouse"));
}

TEST_F(E2eSaver, SaverModeCoversTwoMonitorsAndAKeyEndsIt) {
  if (!OnPath("Xorg") || !OnPath("xrandr") || !fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"))
    GTEST_SKIP() << "Xorg with the dummy driver is not installed";
  XServer x(0, 0, XServer::Kind::XorgDummy);
  ASSERT_TRUE(x.Ready());
  ASSERT_EQ(x.Run("xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 >/dev/null 2>&1"), 0);
  x.Run("xrandr --addmode DUMMY1 1024x768 >/dev/null 2>&1");
  ASSERT_EQ(x.Run("xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 >/dev/null 2>&1"), 0);
  x.Run("xrandr -q >/dev/null 2>&1");

  pid_t saver = Spawn({GK_SAVER_PATH, "/s"}, Env(x), Log("two-monitors"));
  // One window and one show per monitor.
  const double left = WaitForLit(x, saver, {0, 0, 1024, 768}, "two-monitors-left");
  const double right = WaitForLit(x, saver, {1024, 0, 2048, 768}, "two-monitors-right");
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("two-monitors"));
  EXPECT_GE(x.Screenshot("two-monitors").width, 2048u);
  EXPECT_GT(left, 0.3);
  EXPECT_GT(right, 0.3);
  EXPECT_EQ(x.Run("xwininfo -root -tree | grep -q '\"Glimmerkit\".* 1024x768+0+0'"), 0);
  EXPECT_EQ(x.Run("xwininfo -root -tree | grep -q '\"Glimmerkit\".* 1024x768+1024+0'"), 0);

  x.Run("xdotool key space");
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("two-monitors"));
}

TEST_F(E2eSaver, PlaysInsideAWindowThatTheHostMade) {
  XServer x(800, 600);
  ASSERT_TRUE(x.Ready());
  HostWindow host(x, 100, 120, 320, 240);
  ASSERT_TRUE(host.Ready());

  pid_t saver = Spawn({GK_SAVER_PATH, "-window-id", host.Id()}, Env(x), Log("window-id"));
  const double lit = WaitForLit(x, saver, {100, 120, 420, 360}, "window-id");
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("window-id"));
  EXPECT_GT(lit, 0.3);
  EXPECT_LT(LitShare(x.Screenshot("window-id-outside"), {450, 380, 800, 600}), 0.01);

  // The host ends the run by destroying its window.
  host.Destroy();
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("window-id"));
}

TEST_F(E2eSaver, PlaysInTheRootWindow) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  pid_t root = Spawn({GK_SAVER_PATH, "-root"}, Env(x), Log("root"));
  const double lit = WaitForLit(x, root, {0, 0, 640, 480}, "root");
  ASSERT_FALSE(WaitExit(root, 10ms).has_value()) << ReadText(Log("root"));
  EXPECT_GT(lit, 0.3);
  kill(root, SIGTERM);
  auto rootCode = EndOf(root);
  EXPECT_EQ(rootCode, std::optional<int>(0)) << ReadText(Log("root"));
}

TEST_F(E2eSaver, PlaysInTheWindowThatXscreensaverNames) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  HostWindow host(x, 300, 200, 200, 150);
  ASSERT_TRUE(host.Ready());
  pid_t saver = Spawn({GK_SAVER_PATH}, Env(x, {"XSCREENSAVER_WINDOW=" + host.Id()}), Log("xscreensaver"));
  const double lit = WaitForLit(x, saver, {300, 200, 500, 350}, "xscreensaver");
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("xscreensaver"));
  EXPECT_GT(lit, 0.3);
  host.Destroy();
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("xscreensaver"));
}

TEST_F(E2eSaver, APreviewWithoutARenderingDeviceSaysSoInTheWholeWindow) {
  XServer x(800, 600);
  ASSERT_TRUE(x.Ready());
  HostWindow host(x, 100, 120, 320, 240);
  ASSERT_TRUE(host.Ready());

  // No GL driver can be loaded: no device can be made in the preview.
  pid_t saver = Spawn({GK_SAVER_PATH, "/p", host.Id()},
                      Env(x, {"LIBGL_DRIVERS_PATH=/nonexistent", "GALLIUM_DRIVER=none"}), Log("no-preview"));
  // The message fills the window: its face is the whole window but the one-pixel frame.
  gk::image::Image shot;
  std::optional<Region> face;
  WaitUntil(
      [&] {
        shot = x.Screenshot("no-preview");
        face = WhiteBox(shot, {0, 0, 800, 600});
        return (face && face->right == 419 && face->bottom == 359) || Ended(saver);
      },
      60s, 200ms);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("no-preview"));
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
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("no-preview"));
}

TEST_F(E2eSaver, AWindowThatDoesNotExistIsAClearError) {
  XServer x(640, 480);
  ASSERT_TRUE(x.Ready());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{GK_SAVER_PATH, "-window-id", "0x1a2b3c4"},
        std::vector<std::string>{GK_SAVER_PATH, "/p", "31415926"}}) {
    pid_t saver = Spawn(args, Env(x), Log("bad-window"));
    auto code = EndOf(saver);
    EXPECT_EQ(code, std::optional<int>(1)) << args[1];
    EXPECT_NE(ReadText(Log("bad-window")).find("does not exist"), std::string::npos)
        << ReadText(Log("bad-window"));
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
  pid_t saver =
      Spawn({GK_SAVER_PATH, "/s"}, Env(x, {"GLIMMERKIT_DOCUMENT=" + garbage.string()}), Log("bad-show"));
  std::this_thread::sleep_for(1500ms);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("bad-show"));
  // On a busy machine the message may take a moment longer to appear (the white "Loading..." picture
  // comes first: only a box of the message's width counts).
  auto messageShown = [](const gk::image::Image& shot) {
    auto box = WhiteBox(shot, {0, 0, 1024, 768});
    return box && box->right - box->left > 250;
  };
  auto first = x.Screenshot("bad-show-1");
  for (int attempt = 0; attempt < 30 && !messageShown(first); ++attempt) {
    std::this_thread::sleep_for(300ms);
    first = x.Screenshot("bad-show-1");
  }
  std::this_thread::sleep_for(700ms);
  const auto second = x.Screenshot("bad-show-2");

  auto a = WhiteBox(first, {0, 0, 1024, 768});
  auto b = WhiteBox(second, {0, 0, 1024, 768});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->right - a->left, 298);  // 300 x 150 with its black frame
  EXPECT_EQ(a->bottom - a->top, 148);
  // It drifts: about 102 px/s across and 38 px/s down on this screen, bouncing at the edges.
  EXPECT_GT(std::abs(b->left - a->left), 20);
  EXPECT_GT(std::abs(b->top - a->top), 5);
  // The text is drawn in the box.
  long dark = 0;
  for (int y = a->top; y < a->bottom; ++y)
    for (int x2 = a->left; x2 < a->right; ++x2) dark += Pixel(first, x2, y) < 0x404040;
  EXPECT_GT(dark, 100);
  EXPECT_NE(ReadText(Log("bad-show")).find("Could not load required media."), std::string::npos);

  x.Run("xdotool key Escape");
  auto code = EndOf(saver);
  EXPECT_EQ(code, std::optional<int>(0)) << ReadText(Log("bad-show"));
}

// A show of one still slide: a white disc in the middle of a square grey picture.
constexpr char kRoundShow[] = "GLIMMERKIT_DOCUMENT=" GK_TEST_FIXTURES "/saver/round.show";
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
  pid_t saver = Spawn({GK_SAVER_PATH, "/s"}, Env(x, {kRoundShow}), Log("fit"));
  // The square picture stands 600 pixels high in the middle: black bars of 100 pixels either side.
  gk::image::Image shot;
  WaitUntil(
      [&] {
        shot = x.Screenshot("fit");
        return LitShare(shot, {105, 0, 695, 600}) > 0.99 || Ended(saver);
      },
      60s, 200ms);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("fit"));
  EXPECT_LT(LitShare(shot, {0, 0, 95, 600}), 0.01);
  EXPECT_LT(LitShare(shot, {705, 0, 800, 600}), 0.01);
  EXPECT_GT(LitShare(shot, {105, 0, 695, 600}), 0.99);
  x.Run("xdotool key space");
  EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << ReadText(Log("fit"));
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
  pid_t saver = Spawn({GK_SAVER_PATH, "/s"}, Env(x), Log("startup-motion"));
  // Eight moves as soon as the window is there, while the devices are still being made.
  std::vector<std::pair<int, int>> moves;
  for (int i = 1; i <= 8; ++i) moves.push_back({20 + 30 * i, 40 + 20 * i});
  ASSERT_TRUE(MoveWhenWindowAppears(x, "Glimmerkit", moves)) << ReadText(Log("startup-motion"));
  // Start-up is over once the show is up.
  const double lit = WaitForLit(x, saver, {0, 0, 640, 480}, "startup-motion");
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << "start-up motion ended the run\n"
                                                  << ReadText(Log("startup-motion"));
  EXPECT_GT(lit, 0.3);
  // Movement after start-up still counts.
  for (int i = 1; i <= 6; ++i) {
    x.Run("xdotool mousemove " + std::to_string(300 + 15 * i) + " 300");
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << ReadText(Log("startup-motion"));
}

TEST_F(E2eSaver, ADestroyedSaverWindowEndsTheRun) {
  for (const char* mode : {"/s", "/t"}) {
    XServer x(640, 480);
    ASSERT_TRUE(x.Ready());
    const std::string log = std::string("destroyed-window") + (mode[1] == 's' ? "-s" : "-t");
    pid_t saver = Spawn({GK_SAVER_PATH, mode}, Env(x), Log(log));
    EXPECT_GT(WaitForLit(x, saver, {50, 50, 650, 450}, log), 0.3);
    ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log(log));
    const std::string id = x.Read("xdotool search --name '^Glimmerkit$' 2>/dev/null | head -1");
    ASSERT_FALSE(id.empty()) << mode;
    DestroyWindowOf(x, std::stoul(id));
    EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << mode << "\n" << ReadText(Log(log));
  }
}

TEST_F(E2eSaver, TheSoftwareRendererKeepsARoundObjectRoundOnMonitorsOfTwoShapes) {
  if (!OnPath("Xorg") || !OnPath("xrandr") || !fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"))
    GTEST_SKIP() << "Xorg with the dummy driver is not installed";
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

  pid_t saver = Spawn({GK_SAVER_PATH, "/s"}, Env(x, {kRoundShow, "LIBGL_ALWAYS_SOFTWARE=1"}), Log("round"));
  // The show is up once both monitors show their disc: a bright box at least half the monitor high (the
  // loading picture before it is a short line of text).
  const auto discShown = [](const gk::image::Image& shot, Region monitor) {
    const auto box = BrightBox(shot, monitor);
    return box && 2 * (box->bottom - box->top) >= monitor.bottom - monitor.top;
  };
  gk::image::Image shot;
  WaitUntil(
      [&] {
        shot = x.Screenshot("round");
        return (shot.width >= 2304 && discShown(shot, {0, 0, 1024, 768}) &&
                discShown(shot, {1024, 0, 2304, 720})) ||
               Ended(saver);
      },
      60s, 200ms);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("round"));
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
  EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << ReadText(Log("round"));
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
    pid_t saver = Spawn({GK_SAVER_PATH, mode}, Env(x, {logind.Variable()}), Log(log));
    EXPECT_GT(WaitForLit(x, saver, {50, 50, 590, 430}, log), 0.3);
    ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log(log));
    ASSERT_TRUE(logind.AnnounceSleep());
    EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << mode << "\n" << ReadText(Log(log));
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
  pid_t saver = Spawn({GK_SAVER_PATH, "/t"}, Env(x, {"SDL_AUDIODRIVER=alsa"}), Log("no-sound-card"));
  EXPECT_GT(WaitForLit(x, saver, {50, 50, 590, 430}, "no-sound-card"), 0.3);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("no-sound-card"));
  kill(saver, SIGTERM);
  EXPECT_EQ(EndOf(saver), std::optional<int>(0));
  EXPECT_EQ(ReadText(Log("no-sound-card")), "");
}

// sway with its headless backend: two outputs of different sizes, no GPU, no input devices. sway refuses
// to run as root, so under root it and its clients run as "nobody" (setpriv: the process keeps its id).
class HeadlessSway {
 public:
  HeadlessSway() {
    runtime = fs::temp_directory_path() / ("gk-sway-" + std::to_string(getpid()));
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    if (getuid() == 0 && std::system(("chown nobody " + runtime.string()).c_str()) != 0) return;
    const fs::path config = runtime / "config";
    std::ofstream(config) << "output HEADLESS-1 mode 1024x768 position 0 0\n"
                             "output HEADLESS-2 mode 800x600 position 1024 0\n";
    fs::permissions(config, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    sway = Spawn(AsUser({"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_HEADLESS_OUTPUTS=2",
                         "WLR_LIBINPUT_NO_DEVICES=1"},
                        {"sway", "-c", config.string()}),
                 {}, OutputDir() / "sway.log");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (display.empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(runtime, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) display = name;
      }
    }
  }
  ~HeadlessSway() {
    if (sway > 0) kill(-sway, SIGTERM);
    Kill(sway);
    fs::remove_all(runtime);
  }
  bool Ready() const { return !display.empty(); }

  // A command line that runs argv as the compositor's user with only the given environment and the
  // compositor's own variables.
  std::vector<std::string> AsUser(std::vector<std::string> env, const std::vector<std::string>& argv) const {
    std::vector<std::string> line;
    // Changing user clears the parent-death signal: setpriv sets it again, so that the compositor and the
    // saver still go down with the test.
    if (getuid() == 0)
      line = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig=KILL", "--"};
    line.insert(line.end(), {"env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.string()});
    if (!display.empty()) env.push_back("WAYLAND_DISPLAY=" + display);
    line.insert(line.end(), env.begin(), env.end());
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
  }

  gk::image::Image Screenshot(const std::string& name) const {
    const fs::path inside = runtime / "shot.png";
    fs::remove(inside);
    const pid_t grim = Spawn(AsUser({}, {"grim", inside.string()}), {}, OutputDir() / "grim.log");
    WaitExit(grim, 10s);
    const fs::path kept = OutputDir() / (name + ".png");
    fs::copy_file(inside, kept, fs::copy_options::overwrite_existing);
    auto image = gk::image::Load(kept.string());
    return image ? *image : gk::image::Image{};
  }

  const fs::path& Runtime() const { return runtime; }

 private:
  fs::path runtime;
  std::string display;
  pid_t sway = -1;
};

TEST_F(E2eSaver, OnWaylandTheSaverCoversEveryOutputFullScreen) {
  for (const char* tool : {"sway", "grim", "setpriv"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  HeadlessSway sway;
  if (!sway.Ready()) GTEST_SKIP() << "headless sway did not start: " << ReadText(OutputDir() / "sway.log");
  const pid_t saver =
      Spawn(sway.AsUser({"SDL_VIDEODRIVER=wayland", "SDL_AUDIODRIVER=dummy",
                         "XDG_CONFIG_HOME=" + (sway.Runtime() / "config-home").string(), kRoundShow},
                        {GK_SAVER_PATH, "/s"}),
            {}, Log("wayland"));
  // The show is up once both outputs are lit (the loading picture comes first).
  gk::image::Image shot;
  WaitUntil(
      [&] {
        shot = sway.Screenshot("wayland");
        return (LitShare(shot, {0, 0, 1024, 768}) > 0.99 && LitShare(shot, {1024, 0, 1824, 600}) > 0.99 &&
                BrightBox(shot, {1024, 2, 1824, 598})) ||
               Ended(saver);
      },
      60s, 300ms);
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("wayland"));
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
  kill(saver, SIGTERM);
  EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << ReadText(Log("wayland"));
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
  if (!OnPath("Xorg") || !OnPath("xrandr") || !fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"))
    GTEST_SKIP() << "Xorg with the dummy driver is not installed";
  XServer x(0, 0, XServer::Kind::XorgDummy);
  ASSERT_TRUE(x.Ready());
  ASSERT_EQ(x.Run("xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 >/dev/null 2>&1"), 0);
  x.Run("xrandr --addmode DUMMY1 1024x768 >/dev/null 2>&1");
  ASSERT_EQ(x.Run("xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 >/dev/null 2>&1"), 0);
  x.Run("xrandr --newmode 1280x720_gk 74.25 1280 1390 1430 1650 720 725 730 750 >/dev/null 2>&1");
  x.Run("xrandr --addmode DUMMY1 1280x720_gk >/dev/null 2>&1");
  x.Run("xrandr -q >/dev/null 2>&1");
  x.Run("xdotool mousemove 10 10");
  WriteSettings(std::string(kPlayerKey) + "\"\\\"PicPos\\\"\" = dword:1\n");
  const pid_t saver = Spawn({GK_SAVER_PATH, "/s"}, Env(x, {kRoundShow}), Log("display-change"));
  // The saver's windows, by their geometry, in order.
  auto windows = [&] {
    return x.Read(
        "xwininfo -root -tree | grep '\"Glimmerkit\"' | grep -oE '[0-9]+x[0-9]+\\+[0-9]+\\+[0-9]+' | sort |"
        " tr '\\n' ' '");
  };
  const Region left{0, 0, 1024, 768};
  ASSERT_TRUE(EveryMonitorShowsRoundDisc([&] { return x.Screenshot("display-change-0"); },
                                         {left, {1024, 0, 2048, 768}}))
      << ReadText(Log("display-change"));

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
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (windows() != change.windows && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(200ms);
    EXPECT_EQ(windows(), change.windows) << change.command;
    EXPECT_TRUE(EveryMonitorShowsRoundDisc([&] { return x.Screenshot(change.name); }, change.monitors))
        << change.command << "\n"
        << ReadText(Log("display-change"));
    // The change and the windows made again are no input: the run goes on.
    ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << change.command << "\n"
                                                    << ReadText(Log("display-change"));
  }
  // Input still ends it.
  x.Run("xdotool key space");
  EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << ReadText(Log("display-change"));
}

// A command to the headless compositor through its own socket.
bool SwayCommand(const HeadlessSway& sway, const std::string& command) {
  std::string socket;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sway.Runtime(), error))
    if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
  if (socket.empty()) return false;
  const pid_t message =
      Spawn(sway.AsUser({"SWAYSOCK=" + socket}, {"swaymsg", command}), {}, OutputDir() / "swaymsg.log");
  return WaitExit(message, 10s) == std::optional<int>(0);
}

TEST_F(E2eSaver, OnWaylandTheSaverFollowsOutputsThatChangeDuringTheRun) {
  for (const char* tool : {"sway", "swaymsg", "grim", "setpriv"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  HeadlessSway sway;
  if (!sway.Ready()) GTEST_SKIP() << "headless sway did not start: " << ReadText(OutputDir() / "sway.log");
  const fs::path configHome = sway.Runtime() / "config-home";
  fs::create_directories(configHome / "glimmerkit");
  std::ofstream(configHome / "glimmerkit" / "settings.ini") << "glimmerkit-settings 1\n"
                                                            << kPlayerKey << "\"\\\"PicPos\\\"\" = dword:1\n";
  if (getuid() == 0) std::system(("chown -R nobody " + configHome.string()).c_str());
  const pid_t saver = Spawn(sway.AsUser({"SDL_VIDEODRIVER=wayland", "SDL_AUDIODRIVER=dummy",
                                         "XDG_CONFIG_HOME=" + configHome.string(), kRoundShow},
                                        {GK_SAVER_PATH, "/s"}),
                            {}, Log("wayland-change"));
  const Region first{0, 0, 1024, 768};
  ASSERT_TRUE(EveryMonitorShowsRoundDisc([&] { return sway.Screenshot("wayland-change-0"); },
                                         {first, {1024, 0, 1824, 600}}))
      << ReadText(Log("wayland-change"));
  // The second output takes another mode of another shape, then a third output is plugged in (the
  // headless compositor places it to the right of the others, 1920 x 1080).
  ASSERT_TRUE(SwayCommand(sway, "output HEADLESS-2 mode 1280x720"));
  EXPECT_TRUE(EveryMonitorShowsRoundDisc([&] { return sway.Screenshot("wayland-change-mode"); },
                                         {first, {1024, 0, 2304, 720}}))
      << ReadText(Log("wayland-change"));
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("wayland-change"));
  ASSERT_TRUE(SwayCommand(sway, "create_output"));
  EXPECT_TRUE(EveryMonitorShowsRoundDisc([&] { return sway.Screenshot("wayland-change-added"); },
                                         {first, {1024, 0, 2304, 720}, {2304, 0, 4224, 1080}}))
      << ReadText(Log("wayland-change"));
  ASSERT_FALSE(WaitExit(saver, 10ms).has_value()) << ReadText(Log("wayland-change"));
  kill(saver, SIGTERM);
  EXPECT_EQ(EndOf(saver), std::optional<int>(0)) << ReadText(Log("wayland-change"));
}

}  // namespace
