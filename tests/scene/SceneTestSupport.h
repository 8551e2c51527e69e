#pragma once
// Small helpers for the scene and player tests: pictures drawn here, shows built in memory, a headless
// device and frames read back from it.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/ArchiveTypes.h"
#include "params/QX_ABObj_Constructor.h"
#include "platform/gfx/Device.h"
#include "scene/SceneDocument.h"
#include "scene/ShowContext.h"

namespace gk::test {

// A PNG of w × h whose pixel (x, y) is rgb(x, y) (0x00RRGGBB).
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t, uint32_t)>& rgb);

struct SlideSetup {
  uint32_t fadeIn = 1, show = 10, fadeOut = 1;
  std::vector<uint8_t> picture;  // empty: the slide has no picture in the resource table
  bool camera = false;
  uint32_t zoom = 120, speed = 50;
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
};

// A show with the given slides; slide i's picture is filed under ("C:\\pictures\\i.png", 1000 + i).
SceneDocument MakeShow(std::vector<SlideSetup> slides);
std::vector<uint8_t> MakeShowBytes(std::vector<SlideSetup> slides);

// A show whose slide i is a plain picture of colours[i] (0x00RRGGBB), all with the same timing.
std::vector<uint8_t> ColourShow(const std::vector<uint32_t>& colours, uint32_t fadeIn, uint32_t show,
                                uint32_t fadeOut);

std::unique_ptr<gfx::Device> MakeDevice(uint32_t w, uint32_t h);

// A show loaded on its own headless device, drawn frame by frame as a display's scene unit draws it
// once loaded. Its show context is current from its start to its end.
class ShowRunner {
 public:
  ShowRunner(const std::vector<uint8_t>& bytes, uint32_t w, uint32_t h, int32_t mode);
  bool Ok() const { return device != nullptr && doc.slideshow != nullptr; }
  // Advance to t, draw, and read the frame back.
  gfx::Pixels Frame(float t);
  QX_SlideShow_Light& Show() { return *doc.slideshow; }
  // Makes the runner's context current again, after another runner's.
  void Select();

  std::unique_ptr<gfx::Device> device;
  ShowContext context;
  ViewState& viewState = context.view;
  SceneDocument doc;

 private:
  std::optional<ShowScope> scope;
};

// Colour channels of an A8R8G8B8 word.
inline int Red(uint32_t c) {
  return (c >> 16) & 0xFF;
}
inline int Green(uint32_t c) {
  return (c >> 8) & 0xFF;
}
inline int Blue(uint32_t c) {
  return c & 0xFF;
}
// Whether c is within `tolerance` of 0x00RRGGBB `rgb` in every channel.
bool Near(uint32_t c, uint32_t rgb, int tolerance = 3);

// Expected colours at chosen pixels.
struct PixelCheck {
  uint32_t x, y, rgb;
};
void ExpectColours(const gfx::Pixels& pixels, std::initializer_list<PixelCheck> checks, int tolerance = 8);

// Writes the pixels to GK_TEST_OUTPUT/name.png.
void SavePng(const gfx::Pixels& pixels, const std::string& name);

}  // namespace gk::test
