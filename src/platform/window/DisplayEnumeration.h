// The displays SDL knows: names, desktop bounds, the current mode and the mode list. SDL's video subsystem
// must be initialised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gk {

struct DisplayModeInfo {
  int width = 0;
  int height = 0;
  int refreshRate = 0;            // Hz, 0 when unknown
  std::uint32_t pixelFormat = 0;  // SDL_PIXELFORMAT_*
};

struct DisplayInfo {
  int index = 0;  // SDL display index
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // desktop bounds, global pixels
  DisplayModeInfo desktopMode;
  std::vector<DisplayModeInfo> modes;
};

// Every display in SDL's order; empty when SDL cannot tell.
std::vector<DisplayInfo> EnumerateDisplays();

// The name of SDL's video driver ("x11"), or empty.
std::string VideoDriverName();

// The Direct3D 9 number of the format that an SDL pixel format stands for (X8R8G8B8 22, A8R8G8B8 21,
// R5G6B5 23, X1R5G5B5 24, A1R5G5B5 25, A4R4G4B4 26, X4R4G4B4 30); the channel order does not matter to GL.
// 0 for a format without one.
std::uint32_t D3DFormatFromSdl(std::uint32_t pixelFormat);

}  // namespace gk
