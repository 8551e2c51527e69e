#include "params/PictureSize.h"

namespace gk {

namespace {
uint32_t pictureWidth = 1920;
uint32_t pictureHeight = 1080;
}  // namespace

void SetCurrentPictureSize(uint32_t width, uint32_t height) {
  pictureWidth = width;
  pictureHeight = height;
}

uint32_t PictureWidth() {
  return pictureWidth;
}
uint32_t PictureHeight() {
  return pictureHeight;
}

}  // namespace gk
