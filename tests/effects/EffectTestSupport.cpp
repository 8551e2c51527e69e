/*
 * Builds inputs for the effect tests and measures their results. Pictures and masks are made as
 * PNG bytes, and EffectShowBytes packs a one-slide show into document bytes with them, with an
 * optional replacement scene and the show's masks, images and data records. Rendered frames are
 * then compared by their mean byte difference, or by the shift that best maps an earlier frame
 * onto a later one. The scene tests' support code is compiled in here for MakeShow.
 */
#include "EffectTestSupport.h"

#include <cmath>
#include <cstdlib>

#include "platform/image/Image.h"
#include "scene/SceneDocument.h"

// The scene tests' show builder and runner, compiled into this test program as well.
#include "scene/SceneTestSupport.cpp"

namespace gk::test {

std::vector<uint8_t> WavyPicture(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t)>& blue) {
  return MakePng(w, h, [&](uint32_t x, uint32_t y) {
    // Red follows a sine along x with a 40-pixel period and green one along y with a 30-pixel
    // period; 128±100 keeps each within 28..228, so it fits in a byte.
    const auto r = static_cast<uint32_t>(128 + 100 * std::sin(2 * 3.14159265 * x / 40.0));
    const auto g = static_cast<uint32_t>(128 + 100 * std::sin(2 * 3.14159265 * y / 30.0));
    // The result is packed as 0xRRGGBB, and only the low byte of the caller's blue value is used.
    return (r << 16) | (g << 8) | (blue(x) & 0xFF);
  });
}

Guid WaveMaskGuid() {
  return *ParseGuid(u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}");
}

// A solid 512×512 picture whose RGBA bytes come from the ARGB value, with alpha taken from the top
// byte.
std::vector<uint8_t> MaskPng(uint32_t argb) {
  image::Image img;
  img.width = img.height = 512;
  img.rgba.resize(size_t{512} * 512 * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = (argb >> 16) & 0xFF;
    img.rgba[i + 1] = (argb >> 8) & 0xFF;
    img.rgba[i + 2] = argb & 0xFF;
    img.rgba[i + 3] = argb >> 24;
  }
  return image::EncodePng(img);
}

std::vector<uint8_t> EffectShowBytes(EffectShow show) {
  std::vector<SlideSetup> slides(1);
  slides[0].picture = std::move(show.picture);
  slides[0].objects = std::move(show.objects);
  SceneDocument doc = MakeShow(std::move(slides));
  if (show.scene) {
    auto& slide = doc.slideshow->slides[0];
    std::shared_ptr<QX_2D_Light> scene = show.scene();
    // The replacement scene takes the picture that MakeShow put on the slide's scene, so the slide
    // picture survives the swap.
    scene->Picture = slide->scene->Picture;
    slide->scene = scene;
  }
  for (auto& [guid, png] : show.masks)
    doc.resources->GuidImages().push_back({guid, u"", true, QX_Blob{png, u""}});
  for (auto& [key, png] : show.images) {
    ResourceRecord record;
    record.path = key.name;
    record.data = png;
    doc.resources->ImageRecords().push_back({key, {record}});
  }
  for (auto& [key, bytes] : show.data) {
    ResourceRecord record;
    record.module = key.name;
    // A data record's module is the key's name, and its id is the key's stamp cut to 32 bits.
    record.id = int32_t(key.stamp);
    record.data = bytes;
    doc.resources->OtherData().push_back({key, {record}});
  }
  doc.resources->AfterRead(3);
  return WriteSceneDocument(doc);
}

double MeanDifference(const gfx::Pixels& a, const gfx::Pixels& b) {
  // Frames that differ in size, or are empty, score 255, the largest difference one byte can have,
  // so they count as wholly different.
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255.0;
  double sum = 0;
  // All bytes count, alpha included; for example, two pixels differing by 10 in one channel give
  // 10/8 = 1.25.
  for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / static_cast<double>(a.rgba.size());
}

// Each dx and dy from -maxShift to maxShift is tried. The later pixel at (x, y) is compared with
// the earlier one at (x-dx, y-dy) inside the box [x0,x1)×[y0,y1), and the shift with the lowest
// mean squared difference of value() wins. For example, content moved 3 pixels right matches best
// at dx=3.
Shift MeasureShift(const gfx::Pixels& earlier, const gfx::Pixels& later, int maxShift,
                   const std::function<double(uint32_t)>& value, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1) {
  Shift best;
  double bestError = -1;
  for (int dy = -maxShift; dy <= maxShift; ++dy)
    for (int dx = -maxShift; dx <= maxShift; ++dx) {
      double error = 0;
      size_t n = 0;
      for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
          const int sx = static_cast<int>(x) - dx, sy = static_cast<int>(y) - dy;
          if (sx < static_cast<int>(x0) || sy < static_cast<int>(y0) || sx >= static_cast<int>(x1) ||
              sy >= static_cast<int>(y1))
            continue;
          const double d = value(later.At(x, y)) - value(earlier.At(sx, sy));
          error += d * d;
          ++n;
        }
      // A shift that leaves no pixels of the box overlapping is skipped, so it cannot win with an
      // empty error of 0.
      if (n == 0) continue;
      error /= static_cast<double>(n);
      // Only a strictly smaller error replaces the best, so on a tie the shift tried first wins,
      // the one with the lowest dy and then the lowest dx.
      if (bestError < 0 || error < bestError) {
        bestError = error;
        best = {dx, dy};
      }
    }
  return best;
}

}  // namespace gk::test
