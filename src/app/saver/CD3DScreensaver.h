// The screen-saver framework: reads the command line, finds the monitors and renderers, makes the
// windows and devices the run mode needs, runs the frame loop and tears everything down. A show plugs in
// through the hooks, which the framework calls in a fixed order:
//
//   InitScene                        once, before any device (not in error mode)
//   CreateDeviceResources            once per screen device, after every device exists
//   RestoreDeviceResources           after CreateDeviceResources, and after every device reset
//   UpdateScene                      once per frame, before any screen device renders
//   RenderScene                      once per screen device per frame, the device selected
//   ReleaseDeviceResources           before a reset and at clean-up, if restored
//   DestroyDeviceResources           at clean-up, if created
//   ShutdownScene                    once, when the run ends
//   OnScreenDeviceSelected(i)        whenever a screen device becomes current
//
// A failure at start-up or in the show puts the run into error mode: the devices go, and each window shows
// the error's text in a small box that drifts across its monitor (a preview shows it filling the window).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplicationClock.h"
#include "app/CommandLine.h"
#include "app/DeviceChoice.h"
#include "app/DisplayRecords.h"
#include "app/SaverErrors.h"
#include "app/SaverInput.h"
#include "app/saver/GlAdapterProbe.h"
#include "app/saver/MessagePainter.h"
#include "app/saver/SaverWindows.h"
#include "app/saver/StallGuard.h"
#include "platform/gfx/Device.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/DisplayChangeWatch.h"
#include "platform/window/DisplayEnumeration.h"
#include "platform/window/SuspendWatch.h"

namespace gk {

// One rendering device: a window's GL device and the scene hooks that have run on it.
struct ScreenDevice {
  int adapterIndex = -1;
  int monitorIndex = -1;
  DeviceType deviceType = DeviceType::HAL;
  std::uint32_t behaviour = 0;
  std::unique_ptr<gfx::Device> device;
  gfx::PresentParameters presentParameters;  // kept for resets
  bool resourcesCreated = false;
  bool resourcesRestored = false;
};

class CD3DScreensaver {
 public:
  CD3DScreensaver();
  virtual ~CD3DScreensaver();
  CD3DScreensaver(const CD3DScreensaver&) = delete;
  CD3DScreensaver& operator=(const CD3DScreensaver&) = delete;

  // The one saver object of the process, or null.
  static CD3DScreensaver* Instance();

  // Start-up: monitors, windows, renderer, device list, settings. Failures put the run into error mode
  // instead of stopping it; only a run that has nowhere to draw (a host's window that does not exist)
  // fails here, with FatalError() saying why.
  virtual void Start(const CommandLine& commandLine);
  // Carries out the mode and tears down. Returns the process exit code: 0, or 1 after a fatal error.
  virtual int Perform();
  // For the saver program, before Start: the runs end within a second of input or of SIGTERM, even
  // while a step of the show or its loading holds the main loop (StallGuard).
  void GuardAgainstStalls() { guardAgainstStalls = true; }

  // ---- hooks ----
  virtual void ShowConfigDialog() {}
  virtual void ShowPromptDialog(WindowId owner) {}
  virtual void LoadSettings() {}
  virtual void OnScreenDeviceSelected(int index) {}
  virtual bool AcceptDevice(const DeviceCaps& caps, std::uint32_t behaviour, DisplayFormat format) {
    return true;
  }
  virtual HResult InitScene() { return hr::S_OK; }
  virtual HResult CreateDeviceResources() { return hr::S_OK; }
  virtual HResult RestoreDeviceResources() { return hr::S_OK; }
  virtual HResult UpdateScene() { return hr::S_OK; }
  virtual HResult RenderScene() { return hr::S_OK; }
  virtual HResult ReleaseDeviceResources() { return hr::S_OK; }
  virtual HResult DestroyDeviceResources() { return hr::S_OK; }
  virtual HResult ShutdownScene() { return hr::S_OK; }
  virtual void OnMediaEvent(int code) {}
  // Saver and Test runs: the music's device (the show's own choice).
  virtual void CreateMusicGraph() {}

  // ---- the run (public for the loop's tests) ----
  HResult RunSaver();
  void InitializeDevices();
  void RenderFrame();
  void CleanupDevices();
  void SelectScreenDevice(int index);
  void UpdateMessageBox();
  // Error mode with this code; the first code entered stays unless replace.
  void EnterErrorMode(HResult code);

  RunMode Mode() const { return runMode; }
  bool ShowingError() const { return showingError; }
  HResult ErrorCode() const { return errorCode; }
  const std::string& ErrorText() const { return errorText; }
  const std::string& FatalError() const { return fatalError; }
  const std::vector<MonitorRecord>& Monitors() const { return monitors; }
  const std::vector<AdapterRecord>& Adapters() const { return adapters; }
  std::vector<ScreenDevice>& ScreenDevices() { return screenDevices; }
  float Time() const { return time; }
  float Elapsed() const { return elapsed; }
  bool Running() const { return running; }
  std::uint32_t FramesPerSecond() const { return framesPerSecond; }

 protected:
  // Clean-up, ShutdownScene, the loop ends. For input in Saver and Test runs, window destruction in
  // Preview and Test runs.
  void EndSaver();
  void HandleWindowEvent(const WindowEvent& event);
  // A run ends the process as soon as another program has destroyed one of its windows (a host's window,
  // or one of the saver's own), with exit code 0.
  void LeaveIfWindowGone();
  HResult ShowErrorMessage(HResult code);
  HResult MakeSaverWindows();
  void WaitForPreviewWindow();
  SettingsKey OpenSettingsKey();
  // The full-screen unit of a monitor; false after an error.
  bool SetUpMonitorDevice(int monitorIndex);
  // monitor: the rectangle a full-screen device's picture covers (its back buffer takes that shape).
  CreateDeviceFn DeviceMaker(std::uintptr_t window, std::unique_ptr<gfx::Device>& made,
                             gfx::PresentParameters& used, ScreenRect monitor = {});
  void PaintBlack(std::uintptr_t window);
  // Monitor records and the device list from SDL's displays (the windows already made stay with their
  // monitors), and the stored settings. False, in error mode, when no monitor has a usable device.
  bool DescribeMonitors(const std::vector<DisplayInfo>& displays);
  // Saver runs: the monitors changed (one added, removed, moved or given another mode). The windows and
  // devices are made again on the new monitors, each with a new scene unit, as at start.
  void FollowDisplayChange();
  // Movement from now on counts, starting from where the pointer is.
  void ResetMouseMoveCount();

  RunMode runMode = RunMode::Config;
  bool allScreensSame = false;
  std::uintptr_t mainWindow = 0;
  WindowId parentWindow = 0;
  WindowSource windowSource = WindowSource::None;
  SaverInput input{RunMode::Config};
  bool windowed = false;
  bool showingError = false;
  HResult errorCode = 0;
  std::string errorText;
  std::string fatalError;

  std::vector<MonitorRecord> monitors;
  std::vector<AdapterRecord> adapters;
  std::vector<ScreenDevice> screenDevices;
  RendererInfo renderer;
  bool rendererReady = false;

  gfx::Device* currentDevice = nullptr;
  ScreenRect totalRenderRect;
  ScreenRect currentRenderRect;
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;

  std::string title = "Screen Saver";
  bool wantDepthBuffer = false;
  std::string registryPath;
  std::unique_ptr<SettingsStore> settings;

  ApplicationClock clock;
  // The loop's pace: 0 sleeps a fixed time before every frame; N aims at N frames per second.
  std::uint32_t framesPerSecond = 0;
  float time = 0;
  // Free heap pages go back to the system a few seconds into the run, then this often.
  static constexpr float kHeapTrimSeconds = 30.0f;
  float nextHeapTrim = 3.0f;
  float elapsed = 0;

  SaverWindows windows;
  std::unique_ptr<MessagePainter> painter;
  std::uint32_t lastMessageTicks = 0;
  bool messageTimeStarted = false;
  std::vector<bool> repaintWindow;  // per monitor: the window needs its whole message painted again
  bool running = false;
  bool videoReady = false;
  std::unique_ptr<DisplayChangeWatch> displayWatch;  // Saver runs: the monitors changing
  std::unique_ptr<SuspendWatch> suspendWatch;  // Saver and Test runs: the system going to sleep ends them
  bool guardAgainstStalls = false;
  // Last, so that it goes first and watches the rest of the clean-up: Preview, Saver and Test runs of the
  // saver program.
  std::unique_ptr<StallGuard> stallGuard;
};

}  // namespace gk
