// The configuration and sound dialogs without their widgets: what they read, write and when.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "player/ConfigDialogModel.h"
#include "player/SoundDialogModel.h"
#include "player/Website.h"

namespace gk {
namespace {

namespace fs = std::filesystem;

// The one key path every test opens, both through the fixture's store and through the fresh store
// in Stored, so both see the same values.
constexpr char kPath[] = "Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\";

class SettingsDialogs : public ::testing::Test {
 protected:
  // Each test gets its own folder, named from the process id and the test name, and removes it
  // first so a file left by an earlier run cannot supply stored values.
  void SetUp() override {
    folder = fs::temp_directory_path() / ("gk_dialogs_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    store = std::make_unique<SettingsStore>(folder / "settings.ini");
    // The opener captures this and dereferences store on every call, so the store must stay alive
    // as long as any model holding open.
    open = [this] { return SettingsKey::Create(*store, kPath); };
  }
  void TearDown() override { fs::remove_all(folder); }

  // What another process finds in the file.
  std::optional<std::uint32_t> Stored(const char* name) const {
    // A second SettingsStore on the same file sees a value only once the code under test has
    // written it to the file, not merely kept it in memory; an absent value gives nullopt.
    SettingsStore fresh(folder / "settings.ini");
    std::uint32_t value = 0;
    if (!SettingsKey::Create(fresh, kPath).QueryDword(name, value)) return std::nullopt;
    return value;
  }
  // A fatal assertion inside this void helper ends only the helper, not the calling test.
  void Store(const char* name, std::uint32_t value) { ASSERT_TRUE(open().SetDword(name, value)); }

  fs::path folder;
  std::unique_ptr<SettingsStore> store;
  SettingsKeyOpener open;
};

// The first Get reads the file and the cache keeps that value, so the 0 stored afterwards is
// unseen by cache but read by the new cache other.
TEST_F(SettingsDialogs, PicturePositionIsReadOnceAndWrittenThrough) {
  PicturePositionCache cache;
  EXPECT_EQ(cache.Get(open), 2);  // fresh user: Fill
  Store(kPicPosValue, 0);
  EXPECT_EQ(cache.Get(open), 2) << "read at most once per process";

  PicturePositionCache other;
  EXPECT_EQ(other.Get(open), 0);
  // Set with kPictureFit makes Get answer 1 and writes 1 to the file, as Stored then shows.
  EXPECT_TRUE(other.Set(open, kPictureFit));
  EXPECT_EQ(other.Get(open), 1);
  EXPECT_EQ(Stored(kPicPosValue), std::optional<std::uint32_t>(1));
}

// The first hook counts saves and the second counts loads. Trace: Open saves (1), Cancel loads
// (1), the second Open saves (2) and Ok saves (3).
TEST_F(SettingsDialogs, ConfigurationDialogOpeningOkAndCancel) {
  int saves = 0, loads = 0;
  PicturePositionCache cache;
  ConfigDialogModel model(open, ConfigDialogHooks{[&] { ++saves; }, [&] { ++loads; }}, cache);

  // Opening writes the display settings at once and shows Fill to a fresh user.
  EXPECT_EQ(model.Open(), 2);
  EXPECT_EQ(saves, 1);
  // Showing Fill on Open stores nothing for the picture position; only Ok writes it.
  EXPECT_FALSE(Stored(kPicPosValue).has_value());

  // Cancel reads the display settings back and keeps the picture position as it was.
  model.Cancel();
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(Stored(kPicPosValue).has_value());

  // OK stores the chosen position and the display settings.
  model.Open();
  model.Ok(1);
  EXPECT_EQ(saves, 3);
  EXPECT_EQ(Stored(kPicPosValue), std::optional<std::uint32_t>(1));
  // Reopening shows 1, the position Ok chose.
  EXPECT_EQ(model.Open(), 1);
}

TEST_F(SettingsDialogs, APicturePositionOutsideTheListShowsFill) {
  struct Case {
    std::uint32_t stored;
    int item;
  };
  // Stored 0, 1 and 2 show as themselves, while 3 and 0xFFFFFFFF fall outside the list and show
  // item 2; a new cache per case makes each Open read the value just stored.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{0xFFFFFFFF, 2}}) {
    Store(kPicPosValue, c.stored);
    PicturePositionCache cache;
    ConfigDialogModel model(open, {}, cache);
    EXPECT_EQ(model.Open(), c.item) << c.stored;
  }
}

TEST_F(SettingsDialogs, SoundSliderShowsLoudAtTheTopAndOkWritesAllThree) {
  struct Case {
    std::optional<std::uint32_t> storedVolume;
    int slider;
  };
  // The slider is 100 minus the volume, held at 0 for louder values: none stored or 100 gives 0, 0
  // gives 100, 30 gives 70, and 150 gives 0 rather than -50.
  for (Case c : {Case{std::nullopt, 0}, Case{100, 0}, Case{0, 100}, Case{30, 70}, Case{150, 0}}) {
    if (c.storedVolume) Store(kSoundVolumeValue, *c.storedVolume);
    SoundDialogModel model(open);
    model.Open();
    EXPECT_EQ(model.SliderPosition(), c.slider) << (c.storedVolume ? *c.storedVolume : 999);
  }

  struct OkCase {
    int slider;
    bool mute;
    std::uint32_t volume;
  };
  // Ok turns the slider back into 100 minus its position (25 gives 75), overwrites the balance of
  // 50 stored beforehand with 0, and stores mute as 1 or 0.
  for (OkCase c : {OkCase{100, false, 0}, OkCase{0, true, 100}, OkCase{25, false, 75}}) {
    Store(kSoundBalanceValue, 50);
    SoundDialogModel model(open);
    model.Open();
    EXPECT_TRUE(model.Ok(c.slider, c.mute));
    EXPECT_EQ(Stored(kSoundVolumeValue), std::optional<std::uint32_t>(c.volume)) << c.slider;
    EXPECT_EQ(Stored(kSoundBalanceValue), std::optional<std::uint32_t>(0))
        << "the dialog has no balance slider";
    EXPECT_EQ(Stored(kMuteSoundValue), std::optional<std::uint32_t>(c.mute ? 1 : 0));
  }
}

// On an empty file the model reports volume 100, balance 50 and unmuted; a second Open reads
// again, so mute 1 and volume 40 appear as muted and slider 60.
TEST_F(SettingsDialogs, SoundDialogStartsFromItsDefaultsAndSeesLaterChanges) {
  SoundDialogModel model(open);
  model.Open();
  EXPECT_EQ(model.State().volume, 100);
  EXPECT_EQ(model.State().balance, 50);
  EXPECT_FALSE(model.Muted());
  Store(kMuteSoundValue, 1);
  Store(kSoundVolumeValue, 40);
  model.Open();
  EXPECT_TRUE(model.Muted());
  EXPECT_EQ(model.SliderPosition(), 60);
}

TEST(Website, AddressCarriesTheVisitorsQuery) {
  EXPECT_EQ(WebsiteAddress(), std::string(kMakerWebsite) +
                                  "?utm_source=screensaver&utm_medium=website&utm_campaign=customer_content"
                                  "&utm_nooverride=1");
  EXPECT_EQ(WebsiteAddress().rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace gk
