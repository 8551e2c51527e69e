#pragma once
// For the tests of the layers below the scene, which have no show context to make current: a picture
// size of their own current for a scope; the one current before comes back at its end.
#include <cstdint>

#include "params/PictureSize.h"

namespace gk::test {

class CurrentPictureSizeScope {
 public:
  CurrentPictureSizeScope(uint32_t width, uint32_t height)
      : size{width, height}, previous(ExchangeCurrentPictureSize(&size)) {}
  ~CurrentPictureSizeScope() { ExchangeCurrentPictureSize(previous); }
  CurrentPictureSizeScope(const CurrentPictureSizeScope&) = delete;
  CurrentPictureSizeScope& operator=(const CurrentPictureSizeScope&) = delete;

 private:
  PictureSize size;
  PictureSize* previous;
};

}  // namespace gk::test
