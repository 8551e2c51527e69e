#include "app/saver/CD3DScreensaver.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/DisplaySettings.h"
#include "app/ErrorTexts.h"
#include "app/MessageBoxMotion.h"
#include "app/SystemDisplays.h"
#include "platform/memory/HeapPages.h"
#include "platform/window/DisplayEnumeration.h"
#include "player/FramePacer.h"

namespace gk {

namespace {

CD3DScreensaver* instance = nullptr;

constexpr int kTestWindowWidth = 600;
constexpr int kTestWindowHeight = 400;
constexpr std::uint32_t kPreviewWaitMilliseconds = 500;
constexpr int kSaverNiceLevel = 10;

bool UsesWindows(RunMode mode) {
  return mode == RunMode::Preview || mode == RunMode::Saver || mode == RunMode::Test;
}

gfx::PresentParameters ToPresentParameters(const DeviceRequest& request) {
  gfx::PresentParameters params;
  params.backBufferWidth = request.width;
  params.backBufferHeight = request.height;
  params.backBufferFormat = gfx::D3DFMT_X8R8G8B8;
  params.windowed = request.windowed;
  params.enableAutoDepthStencil = request.autoDepthStencil;
  params.autoDepthStencilFormat = static_cast<gfx::Format>(request.depthStencilFormat);
  if (!request.autoDepthStencil) params.autoDepthStencilFormat = gfx::D3DFMT_D24S8;
  params.presentationInterval = request.windowed ? 0 : 1;
  return params;
}

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
  if (a.Width() <= 0 || a.Height() <= 0) return b;
  return ScreenRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
}

}  // namespace

CD3DScreensaver::CD3DScreensaver() {
  instance = this;
}

CD3DScreensaver::~CD3DScreensaver() {
  screenDevices.clear();
  windows.DestroyAll();
  if (videoReady) QuitSaverVideo();
  if (instance == this) instance = nullptr;
}

CD3DScreensaver* CD3DScreensaver::Instance() {
  return instance;
}

void CD3DScreensaver::EnterErrorMode(HResult code) {
  showingError = true;
  if (code != 0) errorCode = code;
}

SettingsKey CD3DScreensaver::OpenSettingsKey() {
  if (!settings) {
    settings = std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
    settings->Load();
  }
  return SettingsKey::Create(*settings, registryPath);
}

void CD3DScreensaver::Start(const CommandLine& commandLine) {
  // The guard keeps the priority the program started with: it is made before the main thread lowers its
  // own, and threads made later take the lower one.
  if (guardAgainstStalls && UsesWindows(commandLine.runMode)) {
    stallGuard = std::make_unique<StallGuard>(commandLine.runMode, MakeX11InputProbe());
    StallGuard::CatchTerminationSignals();
  }
  // The show gives way to the machine's other work, at the level savers have long run at (nice 10):
  // low enough not to hold anyone up, high enough that a show still plays on a busy machine (at the
  // lowest level it stayed on its loading picture for half a minute under a load of 11 on 2 cores).
  setpriority(PRIO_PROCESS, 0, kSaverNiceLevel);
  runMode = commandLine.runMode;
  parentWindow = commandLine.parentWindow;
  windowSource = commandLine.windowSource;
  input = SaverInput(runMode);

  // Monitors: SDL's displays. Without a display there is nothing to list (and nothing to draw on).
  std::string videoError;
  videoReady = InitSaverVideo(&videoError);
  std::vector<DisplayInfo> displays;
  if (videoReady) displays = EnumerateDisplays();

  // The settings dialogs need a display as much as the show does.
  if (runMode == RunMode::Config && !videoReady) {
    fatalError = "no display: " + videoError;
    return;
  }
  if (UsesWindows(runMode)) {
    if (!videoReady) {
      fatalError = "no display: " + videoError;
      return;
    }
    if (HResult result = MakeSaverWindows(); IsFailure(result)) {
      EnterErrorMode(result);
      if (!fatalError.empty()) return;
    }
  }
  if (runMode == RunMode::Preview) WaitForPreviewWindow();
  if (runMode == RunMode::Saver || runMode == RunMode::Test) suspendWatch = std::make_unique<SuspendWatch>();

  // The renderer stands for the Direct3D object.
  if (!videoReady) {
    EnterErrorMode(ErrNoDirect3D);
    return;
  }
  renderer = ProbeRenderer();
  rendererReady = true;
  if (!renderer.available) {
    EnterErrorMode(ErrNoDirect3D);
    return;
  }
  if (!DescribeMonitors(displays)) return;
  if (runMode == RunMode::Saver || runMode == RunMode::Test) CreateMusicGraph();
  if (runMode == RunMode::Saver) displayWatch = std::make_unique<DisplayChangeWatch>(VideoDriverName());
}

bool CD3DScreensaver::DescribeMonitors(const std::vector<DisplayInfo>& displays) {
  SystemDisplays system = DescribeDisplays(displays, renderer.name);
  // Keep the windows made above with their monitors.
  if (monitors.size() > system.monitors.size()) system.monitors.resize(monitors.size());
  for (std::size_t i = 0; i < monitors.size(); ++i) system.monitors[i].window = monitors[i].window;
  monitors = std::move(system.monitors);
  GlAdapterProbe probe(renderer);
  DeviceOptions options{wantDepthBuffer};
  adapters = CollectAdapters(
      system.adapters, monitors, probe,
      [this](const DeviceCaps& caps, std::uint32_t behaviour, DisplayFormat format) {
        return AcceptDevice(caps, behaviour, format);
      },
      options);
  if (!AnyUsableDevice(adapters)) {
    EnterErrorMode(ErrNoCompatibleDevice);
    return false;
  }
  LoadSettings();
  return true;
}

HResult CD3DScreensaver::MakeSaverWindows() {
  std::vector<DisplayInfo> displays = EnumerateDisplays();
  if (displays.size() > static_cast<std::size_t>(kMaxMonitors)) displays.resize(kMaxMonitors);
  monitors.assign(std::max<std::size_t>(displays.size(), 1), MonitorRecord{});
  for (std::size_t i = 0; i < displays.size(); ++i) {
    monitors[i].desktopRect = ScreenRect{displays[i].x, displays[i].y, displays[i].x + displays[i].width,
                                         displays[i].y + displays[i].height};
  }
  mainWindow = 0;
  if (runMode == RunMode::Test) {
    mainWindow = windows.CreateTestWindow(kTestWindowWidth, kTestWindowHeight, title);
  } else if (runMode == RunMode::Saver) {
    for (std::size_t i = 0; i < displays.size(); ++i) {
      std::uintptr_t window =
          windows.CreateMonitorWindow(displays[i].index, monitors[i].desktopRect, title, input.HidesCursor());
      if (!window) return hr::E_FAIL;
      monitors[i].window = window;
      if (!mainWindow) mainWindow = window;
    }
  } else if (runMode == RunMode::Preview) {
    WindowId target = parentWindow;
    if (windowSource == WindowSource::Root) target = x11::DefaultRoot();
    if (target == 0) {
      fatalError = "no window to draw into";
      return hr::E_FAIL;
    }
    std::string error;
    mainWindow = windows.WrapForeignWindow(target, &error);
    if (!mainWindow) {
      fatalError = error;
      return hr::E_FAIL;
    }
  }
  if (runMode == RunMode::Preview || runMode == RunMode::Test) {
    monitors[0].window = mainWindow;
    totalRenderRect = currentRenderRect = SaverWindows::ClientRect(mainWindow);
  }
  return mainWindow ? hr::S_OK : hr::E_FAIL;
}

void CD3DScreensaver::WaitForPreviewWindow() {
  // A short pause with the host's window serviced before the renderer starts.
  const std::uint32_t start = SDL_GetTicks();
  while (SDL_GetTicks() - start < kPreviewWaitMilliseconds) {
    while (windows.Poll().kind != WindowEvent::Kind::Nothing) {
    }
    SDL_Delay(10);
  }
}

int CD3DScreensaver::Perform() {
  int exitCode = 0;
  if (!fatalError.empty()) {
    std::fprintf(stderr, "glimmerkit: %s\n", fatalError.c_str());
    exitCode = 1;
  } else {
    switch (runMode) {
      case RunMode::Config:
        if (showingError)
          ShowErrorMessage(errorCode);
        else
          ShowConfigDialog();
        break;
      case RunMode::Preview:
      case RunMode::Saver:
      case RunMode::Test:
        if (HResult result = RunSaver(); IsFailure(result)) ShowErrorMessage(result);
        break;
      case RunMode::SetPassword:  // the system keeps no saver password here
        break;
      case RunMode::Prompt:
        ShowPromptDialog(0);
        break;
      case RunMode::NoAction:
        break;
    }
    // A dialog that could not be shown at all.
    if (!fatalError.empty()) {
      std::fprintf(stderr, "glimmerkit: %s\n", fatalError.c_str());
      exitCode = 1;
    }
  }
  if (!screenDevices.empty()) CleanupDevices();
  adapters.clear();
  windows.DestroyAll();
  return exitCode;
}

HResult CD3DScreensaver::ShowErrorMessage(HResult code) {
  const gk::ErrorText text = LookUpErrorText(code);
  const std::string message(text.text);
  SDL_Window* owner = mainWindow ? SaverWindows::Sdl(mainWindow) : nullptr;
  if (!videoReady ||
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), owner) != 0)
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  return code;
}

// ---- the run ----

HResult CD3DScreensaver::RunSaver() {
  clock.Start();
  if (!showingError) {
    if (HResult result = InitScene(); IsFailure(result)) return result;
    InitializeDevices();
  }
  running = true;
  FramePacer pacer(framesPerSecond);
  while (running) {
    if (stallGuard) {
      stallGuard->Beat();
      if (stallGuard->EndRequested()) {  // SIGTERM or SIGINT
        EndSaver();
        continue;
      }
    }
    const WindowEvent event = windows.Poll();
    if (event.kind != WindowEvent::Kind::Nothing) {
      HandleWindowEvent(event);
      continue;
    }
    if (pacer.Paced()) {
      const double wait = pacer.WaitBefore(ApplicationClock::MonotonicSeconds());
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    } else {
      SDL_Delay(kFrameSleepMilliseconds);
    }
    LeaveIfWindowGone();
    if (suspendWatch && suspendWatch->SleepAnnounced()) {
      HandleWindowEvent(WindowEvent{WindowEvent::Kind::Input, SaverEvent{SaverEventType::SuspendRequest}});
      continue;
    }
    if (displayWatch && displayWatch->LayoutChanged(SDL_GetTicks())) {
      FollowDisplayChange();
      continue;
    }
    if (showingError)
      UpdateMessageBox();
    else
      RenderFrame();
  }
  return hr::S_OK;
}

void CD3DScreensaver::FollowDisplayChange() {
  // SDL learns the monitors only when its video starts: everything made on the old layout goes (the
  // scene units with their devices, then the windows), SDL's video starts again, and the run is set up on
  // the new monitors as at start. The application clock goes on, so the shows stay in step with the time.
  if (!screenDevices.empty()) CleanupDevices();
  windows.DestroyAll();
  repaintWindow.clear();
  monitors.clear();
  adapters.clear();
  QuitSaverVideo();
  std::string error;
  videoReady = InitSaverVideo(&error);
  if (!videoReady) {
    std::fprintf(stderr, "glimmerkit: the display went away: %s\n", error.c_str());
    ShutdownScene();
    running = false;
    return;
  }
  if (HResult result = MakeSaverWindows(); IsFailure(result)) {
    EnterErrorMode(result);
    if (monitors.empty() || !monitors.front().window) {
      std::fprintf(stderr, "glimmerkit: no window on the changed monitors\n");
      ShutdownScene();
      running = false;
      return;
    }
  }
  const bool described = DescribeMonitors(EnumerateDisplays());
  if (described && !showingError)
    InitializeDevices();
  else
    ResetMouseMoveCount();
}

void CD3DScreensaver::LeaveIfWindowGone() {
  if (windows.WindowsAlive()) return;
  // Another program destroyed one of the run's windows (a host its own, or anyone one of ours): the run
  // is over, and must not go on unseen. The GL drivers cannot be trusted with a context whose
  // window is gone (Mesa's software renderer may crash reading a dead drawable), and nothing of the run
  // needs saving, so the process leaves without touching them.
  std::fflush(nullptr);
  std::_Exit(0);
}

void CD3DScreensaver::HandleWindowEvent(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::Input:
      if (input.OnEvent(event.input)) EndSaver();
      break;
    case WindowEvent::Kind::Quit:  // a signal to stop, or the last window closed
      EndSaver();
      break;
    case WindowEvent::Kind::Media:
      OnMediaEvent(event.mediaCode);
      break;
    case WindowEvent::Kind::Expose:
      for (std::size_t i = 0; i < monitors.size() && i < repaintWindow.size(); ++i)
        if (monitors[i].window == event.window) repaintWindow[i] = true;
      if (!showingError) {
        // A window without a device stays black.
        bool hasDevice =
            std::any_of(screenDevices.begin(), screenDevices.end(), [&](const ScreenDevice& unit) {
              return unit.monitorIndex >= 0 && monitors[unit.monitorIndex].window == event.window;
            });
        if (!hasDevice && windowed == false && event.window) PaintBlack(event.window);
      }
      break;
    default:
      break;
  }
}

void CD3DScreensaver::EndSaver() {
  if (!running) return;
  // From here the clean-up has the guard's grace to finish.
  if (stallGuard) stallGuard->RequestEnd();
  CleanupDevices();
  ShutdownScene();
  running = false;
}

CreateDeviceFn CD3DScreensaver::DeviceMaker(std::uintptr_t window, std::unique_ptr<gfx::Device>& made,
                                            gfx::PresentParameters& used, ScreenRect monitor) {
  return [this, window, &made, &used, monitor](const DeviceRequest& request) -> HResult {
    made.reset();
    if (request.deviceType == DeviceType::SW && renderer.hardware) UseSoftwareRenderer();
    used = ToPresentParameters(request);
    // The paced loop shows its frames on the display's refresh where the display has one.
    if (framesPerSecond > 0) used.presentationInterval = 1;
    if (!request.windowed) {
      // The monitor keeps its mode: the back buffer takes the monitor's shape and is scaled onto it.
      const BackBufferSize size =
          FullScreenBackBufferSize(request.width, request.height, monitor.Width(), monitor.Height());
      used.backBufferWidth = size.width;
      used.backBufferHeight = size.height;
    }
    std::string error;
    made = gfx::Device::CreateForWindow(SaverWindows::Sdl(window), used, &error);
    if (!made) {
      std::fprintf(stderr, "glimmerkit: no rendering device: %s\n", error.c_str());
      return hr::E_FAIL;
    }
    return hr::S_OK;
  };
}

bool CD3DScreensaver::SetUpMonitorDevice(int monitorIndex) {
  MonitorRecord& monitor = monitors[monitorIndex];
  AdapterRecord& adapter = adapters[monitor.adapterIndex];
  adapter.deviceWindow = monitor.window;
  ScreenDevice unit;
  unit.adapterIndex = monitor.adapterIndex;
  unit.monitorIndex = monitorIndex;
  DeviceOptions options{wantDepthBuffer};
  DeviceSetupResult setup = SetUpFullScreenDevice(
      monitor.adapterIndex, adapter, options, !registryPath.empty(),
      DeviceMaker(monitor.window, unit.device, unit.presentParameters, monitor.desktopRect));
  if (IsFailure(setup.result) || !unit.device) {
    EnterErrorMode(ErrCreateDevice);
    return false;
  }
  if (setup.storeSavedMode) {
    SettingsKey key = OpenSettingsKey();
    StoreSavedMode(key, adapter);
  }
  unit.deviceType = setup.request.deviceType;
  unit.behaviour = setup.request.behaviour;
  screenDevices.push_back(std::move(unit));
  return true;
}

void CD3DScreensaver::InitializeDevices() {
  // Input while the devices start does not count (ResetMouseMoveCount arms the guard again).
  if (stallGuard) stallGuard->Disarm();
  DeviceOptions options{wantDepthBuffer};
  if (runMode == RunMode::Saver) {
    windowed = false;
    for (int monitorIndex : MonitorsWithScreenDevices(monitors, adapters)) {
      if (static_cast<int>(screenDevices.size()) == kMaxScreenDevices) break;
      if (monitors[monitorIndex].window) SetUpMonitorDevice(monitorIndex);
    }
  } else {
    windowed = true;
    totalRenderRect = currentRenderRect = SaverWindows::ClientRect(mainWindow);
    const int adapterIndex = FindBestAdapter(monitors, adapters);
    if (adapterIndex < 0) {
      EnterErrorMode(ErrCreateDevice);
    } else {
      AdapterRecord& adapter = adapters[adapterIndex];
      adapter.deviceWindow = mainWindow;
      GlAdapterProbe probe(renderer);
      ScreenDevice unit;
      unit.adapterIndex = adapterIndex;
      unit.monitorIndex = 0;
      DeviceSetupResult setup = SetUpWindowedDevice(
          adapterIndex, adapter, probe,
          [this](const DeviceCaps& caps, std::uint32_t behaviour, DisplayFormat format) {
            return AcceptDevice(caps, behaviour, format);
          },
          options, DeviceMaker(mainWindow, unit.device, unit.presentParameters));
      if (IsFailure(setup.result) || !unit.device) {
        EnterErrorMode(runMode == RunMode::Preview ? ErrNoPreview : ErrCreateDevice);
      } else {
        unit.deviceType = setup.request.deviceType;
        unit.behaviour = setup.request.behaviour;
        screenDevices.push_back(std::move(unit));
      }
    }
  }

  if (runMode == RunMode::Saver) {
    totalRenderRect = ScreenRect{};
    for (const ScreenDevice& unit : screenDevices)
      totalRenderRect = Union(totalRenderRect, monitors[unit.monitorIndex].desktopRect);
    // Monitors left black keep a black window.
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const bool hasUnit =
          std::any_of(screenDevices.begin(), screenDevices.end(),
                      [&](const ScreenDevice& unit) { return unit.monitorIndex == static_cast<int>(i); });
      if (!hasUnit && monitors[i].window) PaintBlack(monitors[i].window);
    }
  }
  if (showingError) {
    ResetMouseMoveCount();
    return;
  }
  for (std::size_t i = 0; i < screenDevices.size(); ++i) {
    SelectScreenDevice(static_cast<int>(i));
    if (IsFailure(CreateDeviceResources())) {
      EnterErrorMode(ErrDeviceResources);
      continue;
    }
    screenDevices[i].resourcesCreated = true;
    if (IsFailure(RestoreDeviceResources())) {
      EnterErrorMode(ErrDeviceResources);
      continue;
    }
    screenDevices[i].resourcesRestored = true;
  }
  ResetMouseMoveCount();
}

void CD3DScreensaver::ResetMouseMoveCount() {
  // The pointer where it already is when the windows appear is no movement: X reports that position
  // once as the windows come up under it.
  // Motion that reached us while the windows appeared goes with the count.
  int x = 0, y = 0;
  if (videoReady) {
    windows.DropQueuedMotion();
    SDL_GetGlobalMouseState(&x, &y);
    input.OnEvent(
        SaverEvent{SaverEventType::MouseMove, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
  input.ResetMouseMoveCount();
  if (stallGuard) stallGuard->Arm();
}

void CD3DScreensaver::SelectScreenDevice(int index) {
  ScreenDevice& unit = screenDevices[index];
  currentDevice = unit.device.get();
  if (!windowed && unit.monitorIndex >= 0) currentRenderRect = monitors[unit.monitorIndex].desktopRect;
  if (currentDevice) {
    const gfx::PresentParameters& params = currentDevice->GetPresentParameters();
    backBufferWidth = params.backBufferWidth;
    backBufferHeight = params.backBufferHeight;
  }
  OnScreenDeviceSelected(index);
}

void CD3DScreensaver::RenderFrame() {
  const FrameTime frame = ReadFrameTime(clock, ApplicationClock::MonotonicSeconds());
  time = frame.time;
  elapsed = frame.elapsed;
  UpdateScene();
  for (std::size_t i = 0; i < screenDevices.size(); ++i) {
    SelectScreenDevice(static_cast<int>(i));
    ScreenDevice& unit = screenDevices[i];
    if (!unit.device) continue;
    const gfx::HResult level = unit.device->TestCooperativeLevel();
    // While any device is lost nothing is presented.
    if (level == gfx::D3DERR_DEVICELOST) return;
    if (level == gfx::D3DERR_DEVICENOTRESET) {
      if (unit.resourcesRestored) {
        ReleaseDeviceResources();
        unit.resourcesRestored = false;
      }
      if (gfx::Failed(unit.device->Reset(unit.presentParameters))) {
        EnterErrorMode(0);
      } else if (IsFailure(RestoreDeviceResources())) {
        EnterErrorMode(0);
      } else {
        unit.resourcesRestored = true;
      }
    }
    RenderScene();
  }
  LeaveIfWindowGone();
  for (std::size_t i = 0; i < screenDevices.size(); ++i) {
    SelectScreenDevice(static_cast<int>(i));
    // A device lost now is found by the next frame's cooperative-level test.
    if (screenDevices[i].device) (void)screenDevices[i].device->Present();
  }
  // The first frames compile the renderer's shaders and leave freed pages in the heap: they go back to the
  // system once the show has started, and now and then afterwards (a new slide may compile more).
  if (time >= nextHeapTrim) {
    memory::ReturnFreeHeapPages();
    nextHeapTrim = time + kHeapTrimSeconds;
  }
}

void CD3DScreensaver::CleanupDevices() {
  for (std::size_t i = 0; i < screenDevices.size(); ++i) {
    SelectScreenDevice(static_cast<int>(i));
    ScreenDevice& unit = screenDevices[i];
    if (unit.resourcesRestored) {
      ReleaseDeviceResources();
      unit.resourcesRestored = false;
    }
    if (unit.resourcesCreated) {
      DestroyDeviceResources();
      unit.resourcesCreated = false;
    }
    unit.device.reset();
  }
  screenDevices.clear();
  currentDevice = nullptr;
}

// ---- error mode ----

void CD3DScreensaver::PaintBlack(std::uintptr_t window) {
  if (!painter) painter = std::make_unique<MessagePainter>();
  const ScreenRect client = SaverWindows::ClientRect(window);
  painter->PaintWindow(window, client, ScreenRect{}, u"");
}

void CD3DScreensaver::UpdateMessageBox() {
  // From now on only the message is drawn.
  if (!screenDevices.empty()) CleanupDevices();
  const std::uint32_t now = SDL_GetTicks();
  const float dt = messageTimeStarted ? static_cast<float>(now - lastMessageTicks) / 1000.0f : 0.0f;
  lastMessageTicks = now;
  messageTimeStarted = true;
  if (errorText.empty()) errorText = std::string(LookUpErrorText(errorCode).text);
  if (!painter) painter = std::make_unique<MessagePainter>();
  if (repaintWindow.size() != monitors.size()) repaintWindow.assign(monitors.size(), true);
  const std::u16string text = MessageUtf16(errorText);
  const bool preview = runMode == RunMode::Preview;

  for (std::size_t i = 0; i < monitors.size(); ++i) {
    MonitorRecord& monitor = monitors[i];
    if (!monitor.window) continue;
    ScreenRect bounds = totalRenderRect;
    if (runMode == RunMode::Saver) {
      // The window covers its monitor exactly: the monitor in client pixels.
      bounds = ScreenRect{0, 0, monitor.desktopRect.Width(), monitor.desktopRect.Height()};
    }
    const bool first = monitor.messageBox.width == 0;
    const MessageBoxUpdate update = UpdateMessageBoxGeometry(monitor.messageBox, bounds, preview, dt);
    if (first || update.repaintAll || repaintWindow[i]) {
      painter->PaintWindow(monitor.window, bounds, MessageBoxRect(monitor.messageBox), text);
      repaintWindow[i] = false;
    } else if (update.moved) {
      painter->PaintWindow(monitor.window, bounds, MessageBoxRect(monitor.messageBox), text,
                           {update.oldRect, update.newRect});
    }
  }
}

}  // namespace gk
