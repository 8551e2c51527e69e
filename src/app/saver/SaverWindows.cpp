#include "app/saver/SaverWindows.h"

#include <SDL.h>

#include <algorithm>

#include "platform/audio/LiveAudioDevice.h"

namespace gk {

namespace {

// Why no window system could be used, in the words of the variables a person would check first.
std::string NoDisplayReason(const std::string& detail) {
  const char* x = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wayland || !*wayland)) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return "cannot open the display (" + detail + ")";
}

}  // namespace

bool InitSaverVideo(std::string* error) {
  // Messages are painted into the windows without GL: keep SDL's window surfaces plain X11 images.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A Wayland compositor is reached through $XDG_RUNTIME_DIR (unless $WAYLAND_DISPLAY is a whole path).
  // Without either, SDL's attempt would only make the Wayland library print an error of its own before
  // ours, so only X11 is tried (a video driver the user chose is left as it is).
  const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
  const char* waylandDisplay = SDL_getenv("WAYLAND_DISPLAY");
  const bool waylandReachable = (runtimeDir && *runtimeDir) || (waylandDisplay && waylandDisplay[0] == '/');
  if (!waylandReachable && !SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = NoDisplayReason(SDL_GetError());
    return false;
  }
  // Without a display SDL falls back to drivers that draw nowhere ("offscreen"): a saver there would run
  // unseen and never end. Only a real desktop will do.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland") {
    if (error) *error = NoDisplayReason("SDL video driver \"" + driver + "\"");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  // A window a host destroys while we draw must not take the process down with an X error.
  x11::InstallQuietErrorHandler();
  return true;
}

void QuitSaverVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SaverWindows::~SaverWindows() {
  DestroyAll();
}

std::uintptr_t SaverWindows::CreateMonitorWindow(int displayIndex, const ScreenRect& rect,
                                                 const std::string& title, bool hideCursor) {
  // Full screen through the window system (the desktop's own mode), so that compositors and tiling window
  // managers, which place ordinary windows as they like, give the window the whole output without a frame.
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS |
                       SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_SHOWN;
  const int where =
      displayIndex >= 0 ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(displayIndex)) : rect.left;
  const int whereY = displayIndex >= 0 ? where : rect.top;
  SDL_Window* window = SDL_CreateWindow(title.c_str(), where, whereY, std::max(rect.Width(), 1),
                                        std::max(rect.Height(), 1), flags);
  if (!window) return 0;
  SDL_RaiseWindow(window);
  if (hideCursor) SDL_ShowCursor(SDL_DISABLE);
  Watch(window);
  windows.push_back(reinterpret_cast<std::uintptr_t>(window));
  return windows.back();
}

std::uintptr_t SaverWindows::CreateTestWindow(int width, int height, const std::string& title) {
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), 50, 50, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) return 0;
  Watch(window);
  windows.push_back(reinterpret_cast<std::uintptr_t>(window));
  return windows.back();
}

std::uintptr_t SaverWindows::WrapForeignWindow(WindowId xid, std::string* error) {
  if (!x11::WindowExists(xid)) {
    if (error) *error = "window " + std::to_string(xid) + " does not exist";
    return 0;
  }
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(xid)));
  if (!window) {
    if (error) *error = std::string("cannot use window ") + std::to_string(xid) + ": " + SDL_GetError();
    return 0;
  }
  foreignWindow = xid;
  if (!hostDisplay) hostDisplay = x11::OpenConnection();
  watched.push_back(xid);
  windows.push_back(reinterpret_cast<std::uintptr_t>(window));
  return windows.back();
}

ScreenRect SaverWindows::ClientRect(std::uintptr_t window) {
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(Sdl(window), &w, &h);
  return ScreenRect{0, 0, w, h};
}

bool SaverWindows::OwnsWindowId(std::uint32_t sdlWindowId) const {
  return std::any_of(windows.begin(), windows.end(),
                     [&](std::uintptr_t w) { return SDL_GetWindowID(Sdl(w)) == sdlWindowId; });
}

WindowEvent SaverWindows::Poll() {
  WindowEvent result;
  SDL_Event event;
  if (!SDL_PollEvent(&event)) {
    // A focus loss counts once the queue is empty and none of our windows took the focus back.
    if (focusLossChecks > 0 && --focusLossChecks == 0 && hadFocus && SDL_GetKeyboardFocus() == nullptr) {
      hadFocus = false;
      result.kind = WindowEvent::Kind::Input;
      result.input.type = SaverEventType::FocusLost;
    }
    return result;
  }
  result.kind = WindowEvent::Kind::Other;
  switch (event.type) {
    case SDL_QUIT:
      result.kind = WindowEvent::Kind::Quit;
      break;
    case SDL_KEYDOWN:
      result.kind = WindowEvent::Kind::Input;
      result.input.type = SaverEventType::KeyDown;
      break;
    case SDL_MOUSEBUTTONDOWN:
      result.kind = WindowEvent::Kind::Input;
      result.input.type = SaverEventType::ButtonDown;
      break;
    case SDL_MOUSEMOTION: {
      // Positions in global pixels, so that moving between two monitor windows is one path.
      int x = event.motion.x, y = event.motion.y;
      if (SDL_Window* w = SDL_GetWindowFromID(event.motion.windowID)) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(w, &wx, &wy);
        x += wx;
        y += wy;
      }
      result.kind = WindowEvent::Kind::Input;
      result.input.type = SaverEventType::MouseMove;
      result.input.x = static_cast<std::int16_t>(x);
      result.input.y = static_cast<std::int16_t>(y);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (OwnsWindowId(event.window.windowID)) {
            result.kind = WindowEvent::Kind::Input;
            result.input.type = SaverEventType::WindowClosed;
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          hadFocus = true;
          focusLossChecks = 0;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focusLossChecks = 2;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          result.kind = WindowEvent::Kind::Expose;
          if (SDL_Window* w = SDL_GetWindowFromID(event.window.windowID))
            result.window = reinterpret_cast<std::uintptr_t>(w);
          break;
        default:
          break;
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_TERMINATING:
      result.kind = WindowEvent::Kind::Input;
      result.input.type = SaverEventType::SuspendRequest;
      break;
    default:
      if (event.type != 0 && event.type == LiveAudioDevice::MediaEventType()) {
        result.kind = WindowEvent::Kind::Media;
        result.mediaCode = event.user.code;
      }
      break;
  }
  return result;
}

void SaverWindows::Watch(SDL_Window* window) {
  const WindowId xid = x11::WindowOf(window);
  if (xid == 0) return;
  if (!hostDisplay) hostDisplay = x11::OpenConnection();
  watched.push_back(xid);
}

bool SaverWindows::WindowsAlive() {
  if (!hostDisplay) return true;
  return std::all_of(watched.begin(), watched.end(),
                     [&](WindowId xid) { return x11::WindowExistsOn(hostDisplay, xid); });
}

void SaverWindows::DropQueuedMotion() {
  // Everything the server has for us first, so that motion still on its way is dropped as well.
  if (!windows.empty()) x11::Sync(x11::ConnectionOf(Sdl(windows.front())));
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_MOUSEMOTION);
}

void SaverWindows::DestroyAll() {
  for (std::uintptr_t w : windows) SDL_DestroyWindow(Sdl(w));
  windows.clear();
  watched.clear();
  foreignWindow = 0;
  if (hostDisplay) x11::CloseConnection(hostDisplay);
  hostDisplay = nullptr;
  hadFocus = false;
  focusLossChecks = 0;
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace gk
