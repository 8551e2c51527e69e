#pragma once
// Shows with screen effects for the effect tests, drawn on the headless device; the scene tests' show
// builder and runner are shared (scene/SceneTestSupport.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/Guid.h"
#include "params/QX_ABObj_Constructor.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneTestSupport.h"

namespace gk::test {

// A w × h picture in which red follows x and green follows y, both smoothly (periods of 40 and 30
// pixels), so that a push across x changes only red and a push across y only green; blue is `blue(x)`.
std::vector<uint8_t> WavyPicture(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t)>& blue);

// The demo show's wave mask: "{B9448484-3BF8-4F41-BE94-608D2B0EFB80}".
Guid WaveMaskGuid();
// A 512 × 512 PNG of one colour (0xAARRGGBB), as masks are stored.
std::vector<uint8_t> MaskPng(uint32_t argb);

struct EffectShow {
  std::vector<uint8_t> picture;                                      // PNG of the slide's picture
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;        // first in the list is drawn last
  std::vector<std::pair<Guid, std::vector<uint8_t>>> masks;          // GUID images of the resource table
  std::vector<std::pair<ResourceKey, std::vector<uint8_t>>> images;  // further pictures (PNG) by key
  std::vector<std::pair<ResourceKey, std::vector<uint8_t>>> data;  // other records (compiled effects) by key
  // Replaces the slide's scene (a background scene with settings of its own).
  std::function<std::shared_ptr<QX_2D_Light>()> scene;
};

std::vector<uint8_t> EffectShowBytes(EffectShow show);

// Mean absolute difference of two frames of one size, over every channel (0..255).
double MeanDifference(const gfx::Pixels& a, const gfx::Pixels& b);

// How far a pattern moved between two frames: the shift (dx, dy), each within ±maxShift pixels, that
// best lays `earlier` shifted onto `later` (later(x, y) ≈ earlier(x − dx, y − dy)), compared by
// `value` of each pixel over the pixels both cover, inside [x0, x1) × [y0, y1) of `later`.
struct Shift {
  int dx = 0, dy = 0;
};
Shift MeasureShift(const gfx::Pixels& earlier, const gfx::Pixels& later, int maxShift,
                   const std::function<double(uint32_t)>& value, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1);

// A scene that has a picture size and nothing else, for the values effects compute.
class SizedScene : public QX_2D_Light {
 public:
  SizedScene(uint32_t w, uint32_t h) {
    PictureInfo.width = w;
    PictureInfo.height = h;
  }
};

}  // namespace gk::test
