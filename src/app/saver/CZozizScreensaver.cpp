#include "app/saver/CZozizScreensaver.h"

#include <cstdio>
#include <exception>

#include "app/DisplayDialog.h"
#include "app/DisplaySettings.h"
#include "app/ErrorTexts.h"
#include "platform/audio/LiveAudioDevice.h"
#include "platform/audio/QuietAlsa.h"
#include "player/ConfigDialog.h"
#include "player/DialogToolkit.h"
#include "player/FramePacer.h"
#include "player/PlayerSettings.h"
#include "player/SoundDialog.h"
#include "sound/ShowAudio.h"
#include "sound/SoundLevels.h"

namespace gk {

CZozizScreensaver::CZozizScreensaver(DocumentBytesSource source)
    : source(std::move(source)), player([this]() -> std::vector<std::uint8_t> {
        if (this->source) return this->source();
        // Every display loads its own copy of the show, read for it and let go once the show is made.
        return document.Read();
      }) {
  registryPath = kRegistryPath;
  title = std::string(StringTableText(kTitleTextId));
  wantDepthBuffer = true;
}

CZozizScreensaver::~CZozizScreensaver() {
  // The scene units' device objects go before their devices.
  for (std::size_t i = 0; i < screenDevices.size(); ++i) {
    if (screenDevices[i].device && player.Unit(i)) {
      screenDevices[i].device->MakeCurrent();
      player.RemoveDisplay(i);
    }
  }
  player.SetAudio(nullptr);
  audio.reset();
  audioDevice.reset();
}

void CZozizScreensaver::LoadSettings() {
  SettingsKey key = OpenSettingsKey();
  LoadDisplaySettings(key, allScreensSame, monitors, adapters);
  // The player's own value names carry their double quotes: the dialogs store "PicPos" with them.
  std::uint32_t position = 2;
  if (key.QueryDword(kPicPosValue, position)) picturePosition = PicturePositionOrDefault(position);
  std::uint32_t rate = 0;
  if (key.QueryDword(kFrameRateValue, rate)) framesPerSecond = PacedRate(rate);
}

void CZozizScreensaver::SaveSettings() {
  SettingsKey key = OpenSettingsKey();
  StoreDisplaySettings(key, allScreensSame, monitors, adapters);
}

void CZozizScreensaver::ShowConfigDialog() {
  std::string error;
  if (!InitDialogToolkit(&error)) {
    fatalError = error;
    return;
  }
  const SettingsKeyOpener open = [this] { return OpenSettingsKey(); };
  ConfigDialogModel model(open, ConfigDialogHooks{[this] { SaveSettings(); }, [this] { LoadSettings(); }});
  ConfigDialogActions actions;
  actions.displaySettings = [this](GtkWindow* owner) {
    DisplayDialogModel display(monitors, adapters, allScreensSame);
    RunDisplayDialog(owner, display);
  };
  actions.soundSettings = [open](GtkWindow* owner) {
    SoundDialogModel sound(open);
    RunSoundDialog(owner, sound);
  };
  // Without a browser the person is given the address to copy.
  actions.website = OpenWebsite;
  RunConfigDialog(title, model, actions, parentWindow);
}

void CZozizScreensaver::CreateMusicGraph() {
  if (audio) return;
  audioDevice = std::make_unique<LiveAudioDevice>();
  // A machine without a sound card plays the show silently and says nothing; a card that cannot be
  // opened is worth one line.
  if (!audioDevice->HasDevice() && AnySoundCard())
    std::fprintf(stderr, "glimmerkit: no sound: %s\n", audioDevice->DeviceStatus().c_str());
  audio = std::make_unique<ShowAudio>(audioDevice.get(), [this] {
    OpenSettingsKey();
    return ReadMusicSettings(*settings);
  });
  player.SetAudio(audio.get());
}

void CZozizScreensaver::OnScreenDeviceSelected(int index) {
  currentIndex = index;
  currentUnit = Unit(index);
}

bool CZozizScreensaver::AcceptDevice(const DeviceCaps& caps, std::uint32_t, DisplayFormat) {
  // The show's water and heat effects need bump-environment mapping and signed two-channel textures.
  return (caps.textureOpCaps & gfx::D3DTEXOPCAPS_BUMPENVMAP) != 0 && renderer.supportsV8U8;
}

HResult CZozizScreensaver::CreateDeviceResources() {
  if (!currentDevice || currentIndex < 0) return hr::E_FAIL;
  player.SetPicturePosition(picturePosition);
  currentUnit = &player.AddDisplay(static_cast<std::size_t>(currentIndex), *currentDevice);
  return hr::S_OK;
}

HResult CZozizScreensaver::RestoreDeviceResources() {
  try {
    if (currentUnit && currentUnit->Loaded()) {
      currentUnit->RestoreDeviceResources();
      if (audio) audio->ResumeMusic();
    }
  } catch (const std::exception& e) {
    loadError = e.what();
    EnterErrorMode(ErrMediaLoad);
  }
  return hr::S_OK;
}

HResult CZozizScreensaver::RenderScene() {
  if (!currentUnit || showingError) return hr::S_OK;
  const SceneUnit::Step step = player.RenderDisplay(static_cast<std::size_t>(currentIndex), time);
  if (currentUnit->Failed()) {
    if (loadError.empty()) {
      loadError = currentUnit->Error();
      std::fprintf(stderr, "glimmerkit: %s\n", loadError.c_str());
    }
    EnterErrorMode(ErrMediaLoad);
  } else if (step == SceneUnit::Step::Load && currentUnit->Slideshow() && audio) {
    audio->StartShow(*currentUnit->Slideshow());
  }
  return hr::S_OK;
}

HResult CZozizScreensaver::UpdateScene() {
  if (audio) audio->PumpMediaEvents();
  return hr::S_OK;
}

HResult CZozizScreensaver::ReleaseDeviceResources() {
  if (audio) audio->ReleaseDeviceResources();
  if (currentUnit) currentUnit->ReleaseDeviceResources();
  return hr::S_OK;
}

HResult CZozizScreensaver::DestroyDeviceResources() {
  // The unit's textures and buffers belong to the device that is about to go.
  if (Unit(currentIndex)) {
    if (currentDevice) currentDevice->MakeCurrent();
    player.RemoveDisplay(static_cast<std::size_t>(currentIndex));
  }
  currentUnit = nullptr;
  return hr::S_OK;
}

void CZozizScreensaver::OnMediaEvent(int) {
  if (audio) audio->PumpMediaEvents();
}

}  // namespace gk
