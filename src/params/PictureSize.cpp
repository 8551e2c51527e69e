/*
 * Points to the current show's picture size, or to none; readers get one static default size while
 * none is current.
 */
#include "params/PictureSize.h"

namespace gk {

namespace {
PictureSize* current = nullptr;  // main thread only
}  // namespace

PictureSize& CurrentPictureSize() {
  static PictureSize fallback;
  return current ? *current : fallback;
}

uint32_t PictureWidth() {
  return CurrentPictureSize().width;
}
uint32_t PictureHeight() {
  return CurrentPictureSize().height;
}

PictureSize* ExchangeCurrentPictureSize(PictureSize* size) {
  PictureSize* previous = current;
  current = size;
  return previous;
}

}  // namespace gk
