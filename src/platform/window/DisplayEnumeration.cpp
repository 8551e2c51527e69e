/*
 * Copies SDL's picture of the displays into plain structs and maps SDL pixel formats onto Direct3D
 * 9 format numbers. Both read SDL's video subsystem as it stands at the call, so they see the
 * monitors only as SDL learned them when its video started.
 */
#include "platform/window/DisplayEnumeration.h"

#include <SDL.h>

namespace gk {

namespace {

DisplayModeInfo FromSdl(const SDL_DisplayMode& mode) {
  return DisplayModeInfo{mode.w, mode.h, mode.refresh_rate, mode.format};
}

}  // namespace

// A display whose bounds query fails keeps zero bounds, and one whose desktop mode query fails
// keeps a zeroed desktopMode. A failing entry in the mode list is skipped, so modes may be shorter
// than SDL_GetNumDisplayModes. A negative count (SDL error) gives an empty list.
std::vector<DisplayInfo> EnumerateDisplays() {
  std::vector<DisplayInfo> displays;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    DisplayInfo info;
    info.index = i;
    if (const char* name = SDL_GetDisplayName(i)) info.name = name;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0) {
      info.x = bounds.x;
      info.y = bounds.y;
      info.width = bounds.w;
      info.height = bounds.h;
    }
    SDL_DisplayMode mode{};
    // mode is reused as scratch for each list entry after the desktop mode has been copied out of
    // it.
    if (SDL_GetDesktopDisplayMode(i, &mode) == 0) info.desktopMode = FromSdl(mode);
    int modeCount = SDL_GetNumDisplayModes(i);
    for (int m = 0; m < modeCount; ++m) {
      if (SDL_GetDisplayMode(i, m, &mode) == 0) info.modes.push_back(FromSdl(mode));
    }
    displays.push_back(std::move(info));
  }
  return displays;
}

std::string VideoDriverName() {
  const char* name = SDL_GetCurrentVideoDriver();
  // Null from SDL, when no video driver is running, becomes the empty string.
  return name ? name : "";
}

// Several SDL layouts share one number because only depth and alpha are kept. For example,
// SDL_PIXELFORMAT_ABGR8888 and SDL_PIXELFORMAT_ARGB8888 both give 21. Any layout not listed, such
// as an indexed one, falls to 0.
std::uint32_t D3DFormatFromSdl(std::uint32_t pixelFormat) {
  switch (pixelFormat) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_RGB24:
    case SDL_PIXELFORMAT_BGR24:
    case SDL_PIXELFORMAT_RGBX8888:
    case SDL_PIXELFORMAT_BGRX8888:
      return 22;  // X8R8G8B8
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_RGBA8888:
    case SDL_PIXELFORMAT_BGRA8888:
      return 21;  // A8R8G8B8
    case SDL_PIXELFORMAT_RGB565:
    case SDL_PIXELFORMAT_BGR565:
      return 23;  // R5G6B5
    case SDL_PIXELFORMAT_RGB555:
    case SDL_PIXELFORMAT_BGR555:
      return 24;  // X1R5G5B5
    case SDL_PIXELFORMAT_ARGB1555:
    case SDL_PIXELFORMAT_ABGR1555:
      return 25;  // A1R5G5B5
    case SDL_PIXELFORMAT_ARGB4444:
    case SDL_PIXELFORMAT_ABGR4444:
      return 26;  // A4R4G4B4
    case SDL_PIXELFORMAT_RGB444:
      return 30;  // X4R4G4B4
    default:
      return 0;
  }
}

}  // namespace gk
