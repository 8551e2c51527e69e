#pragma once
// The size in pixels of the current slide's picture. Object settings keep their placement as fractions
// of it. The slide scene sets it whenever its picture or target size changes; until then it is
// 1920 x 1080.
#include <cstdint>

namespace gk {

void SetCurrentPictureSize(uint32_t width, uint32_t height);
uint32_t PictureWidth();
uint32_t PictureHeight();

}  // namespace gk
