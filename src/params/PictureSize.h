#pragma once
// The size in pixels of the current slide's picture. Object settings keep their placement as fractions
// of it. Each show keeps its own (scene/ShowContext.h); the slide scene sets it whenever its picture or
// target size changes; until then, and while no show is current, it is 1920 x 1080.
#include <cstdint>

namespace gk {

struct PictureSize {
  uint32_t width = 1920;
  uint32_t height = 1080;
};

// The current show's picture size, to read or to set; a process-wide default one while no show is current.
PictureSize& CurrentPictureSize();
uint32_t PictureWidth();
uint32_t PictureHeight();

// Makes `size` the current one (null: the default one) and returns the one that was. Only the scope that
// makes a show current calls this (scene/ShowContext.h); tests of this layer may, with a scope of their own.
PictureSize* ExchangeCurrentPictureSize(PictureSize* size);

}  // namespace gk
