// The frame loop on offscreen devices: the order of the scene hooks, lost devices and resets, error mode
// and clean-up; and the program's saver playing a show (or failing to) through those hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ErrorTexts.h"
#include "app/saver/CZozizScreensaver.h"
#include "document/DocumentError.h"
#include "scene/SceneTestSupport.cpp"

namespace gk {
namespace {

using test::Blue;
using test::ColourShow;
using test::Green;
using test::Red;

// Makes an offscreen device with the given back-buffer size. It can return null where no offscreen
// GL device exists, which callers turn into a skip.
std::unique_ptr<gfx::Device> Headless(uint32_t w = 64, uint32_t h = 48) {
  gfx::PresentParameters params;
  params.backBufferWidth = w;
  params.backBufferHeight = h;
  return gfx::Device::CreateHeadless(params);
}

// Every hook call as "name:unit".
class RecordingSaver : public CD3DScreensaver {
 public:
  // Hook calls in order; update carries no unit suffix because it runs once per frame, not once
  // per unit.
  std::vector<std::string> calls;
  // The index last passed to OnScreenDeviceSelected, -1 until a unit is selected; Record tags
  // per-unit calls with it.
  int selected = -1;
  // Makes RestoreDeviceResources return E_FAIL, to drive the reset path into error mode.
  bool failRestore = false;

  bool AddUnit() {
    ScreenDevice unit;
    unit.device = Headless();
    if (!unit.device) return false;
    unit.presentParameters = unit.device->GetPresentParameters();
    screenDevices.push_back(std::move(unit));
    return true;
  }
  // As device initialisation leaves the units: resources created and restored.
  void Initialise() {
    clock.Start();
    for (std::size_t i = 0; i < screenDevices.size(); ++i) {
      // Selecting each unit lets the hooks see its index. Both flags are set as if create and
      // restore had succeeded, so cleanup and reset act as they would after a real start.
      SelectScreenDevice(static_cast<int>(i));
      screenDevices[i].resourcesCreated = true;
      screenDevices[i].resourcesRestored = true;
    }
    // Selection records nothing, but clearing means each test sees only the calls made after
    // initialisation.
    calls.clear();
  }

  void OnScreenDeviceSelected(int index) override { selected = index; }
  HResult UpdateScene() override { return Record("update"); }
  HResult RenderScene() override { return Record("render"); }
  HResult RestoreDeviceResources() override {
    Record("restore");
    return failRestore ? hr::E_FAIL : hr::S_OK;
  }
  HResult ReleaseDeviceResources() override { return Record("release"); }
  HResult DestroyDeviceResources() override { return Record("destroy"); }

 private:
  HResult Record(const char* name) {
    calls.push_back(std::string(name) +
                    (std::string(name) == "update" ? "" : ":" + std::to_string(selected)));
    return hr::S_OK;
  }
};

class SaverLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two units are needed to see per-unit ordering; without an offscreen GL device the whole
    // fixture is skipped.
    if (!saver.AddUnit() || !saver.AddUnit()) GTEST_SKIP() << "no offscreen GL device";
    saver.Initialise();
  }
  RecordingSaver saver;
};

using Calls = std::vector<std::string>;

TEST_F(SaverLoop, EachFrameUpdatesOnceThenRendersEveryUnitInOrder) {
  saver.RenderFrame();
  saver.RenderFrame();
  EXPECT_EQ(saver.calls, (Calls{"update", "render:0", "render:1", "update", "render:0", "render:1"}));
  EXPECT_GE(saver.Time(), 0.0f);
  EXPECT_GE(saver.Elapsed(), 0.0f);
  EXPECT_FALSE(saver.ShowingError());
}

TEST_F(SaverLoop, ALostSecondDeviceStopsTheFrameAfterTheFirstUnitThenResetsAndRestores) {
  // With 2 the device stays lost for two frames. Each of those frames renders unit 0 and stops
  // before unit 1, and the third frame resets it.
  saver.ScreenDevices()[1].device->SimulateDeviceLoss(2);
  saver.RenderFrame();
  saver.RenderFrame();
  EXPECT_EQ(saver.calls, (Calls{"update", "render:0", "update", "render:0"}));
  saver.calls.clear();
  // Now it wants a reset: release, reset, restore, then the unit renders again.
  saver.RenderFrame();
  // Recovery order on that third frame: unit 0 renders, then unit 1 releases its resources, is
  // reset and restored, and only then renders.
  EXPECT_EQ(saver.calls, (Calls{"update", "render:0", "release:1", "restore:1", "render:1"}));
  EXPECT_TRUE(saver.ScreenDevices()[1].resourcesRestored);
  EXPECT_EQ(saver.ScreenDevices()[1].device->TestCooperativeLevel(), gfx::D3D_OK);
  EXPECT_FALSE(saver.ShowingError());
}

TEST_F(SaverLoop, AFailedResetOrRestoreEntersErrorModeWithTheGeneralText) {
  for (bool failReset : {true, false}) {
    SCOPED_TRACE(failReset ? "reset fails" : "restore fails");
    RecordingSaver local;
    if (!local.AddUnit()) GTEST_SKIP() << "no offscreen GL device";
    local.Initialise();
    gfx::Device& device = *local.ScreenDevices()[0].device;
    // A default-pool texture held across the reset makes the reset fail in the first case. The
    // second case lets the reset succeed and fails the restore instead.
    gfx::TexturePtr target;  // a default-pool object still held makes the reset fail
    if (failReset) {
      ASSERT_TRUE(gfx::Succeeded(device.CreateTexture(8, 8, 1, gfx::D3DUSAGE_RENDERTARGET,
                                                      gfx::D3DFMT_A8R8G8B8, gfx::D3DPOOL_DEFAULT, &target)));
    }
    local.failRestore = !failReset;
    // Lost for one frame: the first RenderFrame meets the loss and the second tries the reset and
    // restore.
    device.SimulateDeviceLoss(1);
    local.RenderFrame();  // lost
    local.RenderFrame();  // reset
    EXPECT_TRUE(local.ShowingError());
    // Either failure leaves error code 0, which maps to the general text, and the restored flag
    // stays false.
    EXPECT_EQ(local.ErrorCode(), 0);
    EXPECT_EQ(LookUpErrorText(local.ErrorCode()).textId, kGeneralErrorTextId);
    EXPECT_FALSE(local.ScreenDevices()[0].resourcesRestored);
  }
}

TEST_F(SaverLoop, CleanUpReleasesThenDestroysOnlyWhatRan) {
  // Cleanup releases only where resources were restored and destroys where they were created. Unit
  // 1 is created but not restored here, so it gets only destroy.
  saver.ScreenDevices()[1].resourcesRestored = false;
  saver.CleanupDevices();
  EXPECT_EQ(saver.calls, (Calls{"release:0", "destroy:0", "destroy:1"}));
  EXPECT_TRUE(saver.ScreenDevices().empty());
  saver.calls.clear();
  // The first cleanup emptied the unit list, so a second one calls no hooks.
  saver.CleanupDevices();
  EXPECT_TRUE(saver.calls.empty());
}

// The program's saver on offscreen devices, driven the way device initialisation and the loop drive it.
class PlayerOnDevices : public ::testing::Test {
 protected:
  // Builds units the way device initialisation does: all devices first, then for each unit select,
  // create and restore, setting each flag only after its hook succeeds. GTEST_SKIP and ASSERT only
  // leave this helper, so every caller checks HasFatalFailure and IsSkipped itself.
  void Start(CZozizScreensaver& saver, int units) {
    for (int i = 0; i < units; ++i) {
      ScreenDevice unit;
      unit.device = Headless(96, 64);
      if (!unit.device) GTEST_SKIP() << "no offscreen GL device";
      unit.presentParameters = unit.device->GetPresentParameters();
      saver.ScreenDevices().push_back(std::move(unit));
    }
    for (int i = 0; i < units; ++i) {
      saver.SelectScreenDevice(i);
      ASSERT_EQ(saver.CreateDeviceResources(), hr::S_OK);
      saver.ScreenDevices()[i].resourcesCreated = true;
      ASSERT_EQ(saver.RestoreDeviceResources(), hr::S_OK);
      saver.ScreenDevices()[i].resourcesRestored = true;
    }
  }
};

TEST_F(PlayerOnDevices, EachDisplayShowsTheSplashThenLoadsThenPlays) {
  const auto show = ColourShow({0xFF0000, 0x0000FF}, 100, 200, 100);
  // The source lambda hands the saver the prepared show bytes each time it is called.
  CZozizScreensaver saver([show] { return show; });
  Start(saver, 2);
  if (HasFatalFailure() || IsSkipped()) return;

  // The first frame shows a splash on each unit without loading, the second loads the show and
  // starts a slideshow, and the third draws the first slide.
  saver.RenderFrame();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(saver.Unit(i)->SplashShown());
    EXPECT_FALSE(saver.Unit(i)->Loaded());
  }
  saver.RenderFrame();
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(saver.Unit(i)->Loaded() && saver.Unit(i)->Slideshow());
  saver.RenderFrame();
  EXPECT_FALSE(saver.ShowingError()) << saver.LoadError();
  // Both displays draw the same slide: red at the start.
  for (int i = 0; i < 2; ++i) {
    const gfx::Pixels frame = saver.ScreenDevices()[i].device->ReadBackBuffer();
    // The centre pixel of the 96 by 64 back buffer. The show's first colour is red, so red is high
    // and blue low on both displays.
    EXPECT_GT(Red(frame.At(48, 32)), 100) << i;
    EXPECT_LT(Blue(frame.At(48, 32)), 60) << i;
  }
  saver.CleanupDevices();
  // Cleanup drops each unit's player, so Unit returns null afterwards.
  EXPECT_EQ(saver.Unit(0), nullptr);
  EXPECT_EQ(saver.Unit(1), nullptr);
}

TEST_F(PlayerOnDevices, AShowThatCannotBeLoadedEntersErrorModeWithTheMediaText) {
  struct Case {
    const char* name;
    DocumentBytesSource source;
  };
  // Three ways a show fails: bytes that are not a document, no bytes at all, and a source that
  // throws DocumentError.
  const std::vector<Case> cases = {
      {"garbage", [] { return std::vector<uint8_t>(512, 0xA5); }},
      {"empty", [] { return std::vector<uint8_t>{}; }},
      {"missing", []() -> std::vector<uint8_t> { throw DocumentError("no show in this executable"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZozizScreensaver saver(c.source);
    Start(saver, 1);
    if (HasFatalFailure() || IsSkipped()) return;
    saver.RenderFrame();
    // Loading happens on the second frame, so the first still shows the splash with no error.
    EXPECT_FALSE(saver.ShowingError());
    saver.RenderFrame();
    EXPECT_TRUE(saver.ShowingError());
    EXPECT_EQ(saver.ErrorCode(), ErrMediaLoad);
    EXPECT_EQ(LookUpErrorText(saver.ErrorCode()).text, "Could not load required media.");
    // LoadError is searched rather than compared, so it may hold more than the media text.
    EXPECT_NE(saver.LoadError().find("Could not load required media."), std::string::npos);
    saver.CleanupDevices();
  }
}

TEST_F(PlayerOnDevices, AResetKeepsTheShowGoing) {
  const auto show = ColourShow({0x00FF00}, 100, 200, 100);
  CZozizScreensaver saver([show] { return show; });
  Start(saver, 1);
  if (HasFatalFailure() || IsSkipped()) return;
  for (int i = 0; i < 3; ++i) saver.RenderFrame();
  // After three normal frames the device is lost for one frame and then reset; the following
  // frames must draw the green slide again with no error.
  saver.ScreenDevices()[0].device->SimulateDeviceLoss(1);
  saver.RenderFrame();
  saver.RenderFrame();
  saver.RenderFrame();
  EXPECT_FALSE(saver.ShowingError()) << saver.LoadError();
  const gfx::Pixels frame = saver.ScreenDevices()[0].device->ReadBackBuffer();
  EXPECT_GT(Green(frame.At(48, 32)), 100);
  saver.CleanupDevices();
}

// The show named by GLIMMERKIT_DOCUMENT, for as long as it lives.
class NamedShow {
 public:
  // The file lives in the test temp directory, and the variable points at it until this object is
  // destroyed.
  explicit NamedShow(const std::string& name) : path(std::filesystem::path(::testing::TempDir()) / name) {
    setenv(kDocumentVariable, path.c_str(), 1);
  }
  ~NamedShow() {
    // The variable is cleared before the file goes, so later cases do not read a path that no
    // longer exists.
    unsetenv(kDocumentVariable);
    std::filesystem::remove(path);
  }
  static void Write(const std::filesystem::path& to, const std::vector<uint8_t>& bytes) {
    // Writes in binary mode; the temporary stream flushes and closes at the end of the statement.
    std::ofstream(to, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::filesystem::path path;
};

// When the monitors change, every display starts its show again from the document, which the saver
// does not keep in memory: it reads the file it opened at the start once more.
TEST_F(PlayerOnDevices, ADisplayStartedAgainReadsTheFileOpenedAtTheStart) {
  const auto red = ColourShow({0xFF0000}, 100, 200, 100);
  const auto blue = ColourShow({0x0000FF}, 100, 200, 100);
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> change;
    bool plays;  // false: the display shows the media error
  };
  // Each case changes the file after the first start; plays says whether the restart still shows
  // the red show.
  const std::vector<Case> cases = {
      {"unchanged", [](const std::filesystem::path&) {}, true},
      // Another show renamed over the file, as an installer does: the opened file still holds the old one.
      {"replaced",
       [&](const std::filesystem::path& path) {
         NamedShow::Write(path.string() + ".new", blue);
         std::filesystem::rename(path.string() + ".new", path);
       },
       true},
      {"removed", [](const std::filesystem::path& path) { std::filesystem::remove(path); }, true},
      // Cut short where it lies: a clear error on that display, the run goes on.
      {"cut short",
       [](const std::filesystem::path& path) {
         // Halving the file in place truncates the very file that was opened, so the restart reads
         // a short document and fails with the media error.
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedShow named(std::string("named-show-") + c.name);
    NamedShow::Write(named.path, red);
    // Built without a source, the saver takes its show from the file the variable names, which
    // this test relies on.
    CZozizScreensaver saver;
    Start(saver, 1);
    if (HasFatalFailure() || IsSkipped()) return;
    for (int i = 0; i < 3; ++i) saver.RenderFrame();
    ASSERT_FALSE(saver.ShowingError()) << saver.LoadError();
    EXPECT_GT(Red(saver.ScreenDevices()[0].device->ReadBackBuffer().At(48, 32)), 100);

    c.change(named.path);
    // Cleanup followed by Start is the restart a monitor change causes, and it reads the show
    // again from the file opened at the first start.
    saver.CleanupDevices();
    Start(saver, 1);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 3; ++i) saver.RenderFrame();
    if (c.plays) {
      ASSERT_FALSE(saver.ShowingError()) << saver.LoadError();
      const uint32_t pixel = saver.ScreenDevices()[0].device->ReadBackBuffer().At(48, 32);
      EXPECT_GT(Red(pixel), 100);
      EXPECT_LT(Blue(pixel), 60);
    } else {
      EXPECT_TRUE(saver.ShowingError());
      EXPECT_EQ(saver.ErrorCode(), ErrMediaLoad);
    }
    saver.CleanupDevices();
  }
}

TEST_F(PlayerOnDevices, ANamedShowThatIsNotThereIsAMediaErrorNamingIt) {
  NamedShow named("no-such-show.gkd");
  CZozizScreensaver saver;
  Start(saver, 1);
  if (HasFatalFailure() || IsSkipped()) return;
  saver.RenderFrame();
  saver.RenderFrame();
  EXPECT_TRUE(saver.ShowingError());
  EXPECT_EQ(saver.ErrorCode(), ErrMediaLoad);
  // The load error includes the full path taken from the variable.
  EXPECT_NE(saver.LoadError().find(named.path.string()), std::string::npos) << saver.LoadError();
  saver.CleanupDevices();
}

}  // namespace
}  // namespace gk
