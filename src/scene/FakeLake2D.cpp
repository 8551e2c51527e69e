/*
 * Gives the lake its saved settings, its mask and its drawing inputs. PrepareScene looks up the
 * image filed under the MaskId GUID in the current resource manager and decodes it. It takes the
 * horizon from the mask through MaskHorizon, falling back to Horizon, and fetches the executable's
 * lake texture. Regions and SetParameters read horizon_, mask_ and lakeTexture_, so PrepareScene
 * must run first.
 */
#include "scene/FakeLake2D.h"

#include <algorithm>
#include <cmath>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "document/Guid.h"
#include "platform/image/Image.h"
#include "platform/math/Angle.h"
#include "scene/DeviceResources.h"
#include "scene/SceneColour.h"

namespace gk {

namespace {

const gfx::EffectKey kLakeEffect{"glimmerkit/lake.fx", 1};

// The mask is sampled clamped and the lake texture wrapped, so the grain tiles across the water.
const gfx::EffectRegistrar registrar(kLakeEffect, [] {
  return BackgroundEffect(
#include "scene/shaders/lake/main.glsl"
      , {{"Mask", gfx::D3DTADDRESS_CLAMP}, {"LakeTexture", gfx::D3DTADDRESS_WRAP}});
});

constexpr uint32_t kLakeTextureId = 2;  // the executable's own "DDS" 2
// Masks larger than this are not the authoring tool's (it files 512 × 512); they are not decoded.
constexpr uint64_t kMaxMaskPixels = 4096ull * 4096ull;

}  // namespace

// Only the red byte of each RGBA pixel is read. A buffer shorter than w × h × 4 gives -1.
float MaskHorizon(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  if (w == 0 || h == 0 || rgba.size() < size_t{w} * h * 4) return -1.0f;
  // For example, w = 512 gives 10 white pixels per row; narrow masks still need at least 1.
  const uint32_t needed = std::max<uint32_t>(1, w / 50);
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t count = 0;
    for (uint32_t x = 0; x < w; ++x) count += rgba[(size_t{y} * w + x) * 4] > 127 ? 1 : 0;
    // For example, with h = 512 and the first qualifying row at 320, the result is 0.625.
    if (count >= needed) return y == 0 ? -1.0f : static_cast<float>(y) / static_cast<float>(h);
  }
  return -1.0f;
}

void FakeLake2D::TransferBody(FieldIO& io, uint32_t version) {
  // Version 1 records hold only the mask fields, so the ten settings keep their defaults.
  if (version > 1) {
    io.UInt("RippleSize", RippleSize);
    io.UInt("Speed", Speed);
    io.UInt("RippleStrength", RippleStrength);
    io.UInt("Reflection", Reflection);
    io.UInt("Perspective", Perspective);
    io.UInt("TextureDetail", TextureDetail);
    io.UInt("Horizon", Horizon);
    io.UInt("Sparkle", Sparkle);
    io.Int("WindAngle", WindAngle);
    io.Dword("WaterColour", WaterColour);
  }
  io.String("MaskId", MaskId);
  io.String("MaskName", MaskName);
  io.Bool("MaskFlag", MaskFlag);
  TransferBaseRecord(io);
}

const gfx::EffectKey& FakeLake2D::EffectKey() const {
  return kLakeEffect;
}

void FakeLake2D::PrepareScene() {
  mask_.reset();
  // For example, Horizon 62 gives 0.62; values over 100 give 1.0.
  horizon_ = static_cast<float>(std::min<uint32_t>(Horizon, 100)) * 0.01f;
  QX_DocResManager* manager = QX_DocResManager::Current();
  const std::optional<Guid> guid = ParseGuid(MaskId);
  const QX_DocResManager::GuidImage* image = manager && guid ? manager->FindGuidImage(*guid) : nullptr;
  uint32_t w = 0, h = 0;
  // The size is read from the header first, so oversized masks are never decoded.
  if (image && !image->image.data.empty() && image::ReadSize(image->image.data, &w, &h) &&
      uint64_t{w} * h <= kMaxMaskPixels) {
    if (std::optional<image::Image> decoded = image::Decode(image->image.data)) {
      const float top = MaskHorizon(decoded->width, decoded->height, decoded->rgba);
      // A mask that sets no horizon is dropped, and HasMask then reports false.
      if (top >= 0) {
        horizon_ = top;
        mask_ = TextureFromRgba(decoded->width, decoded->height, decoded->rgba);
      }
    }
  }
  lakeTexture_.reset();
  if (DeviceResources* resources = DeviceResources::Current())
    lakeTexture_ = resources->ExecutableTexture(kLakeTextureId).texture;
}

std::vector<ShaderBackgroundScene::Region> FakeLake2D::Regions() const {
  const float w = static_cast<float>(PictureInfo.width), h = static_cast<float>(PictureInfo.height);
  // For example, h = 600 and horizon 0.62 start the region at y = 370.
  return {{0, horizon_ * h - 2, w, h}};
}

void FakeLake2D::SetParameters(gfx::Effect& effect) {
  effect.SetFloat("Horizon", horizon_);
  effect.SetTexture("Mask", mask_);
  effect.SetFloat("HasMask", mask_ ? 1.0f : 0.0f);
  effect.SetTexture("LakeTexture", lakeTexture_);
  // RippleSize 100 gives 1.0, bounded to 0.05 to 20.
  effect.SetFloat("RippleSize", std::clamp(static_cast<float>(RippleSize) * 0.01f, 0.05f, 20.0f));
  effect.SetFloat("RippleStrength", std::min(static_cast<float>(RippleStrength), 1000.0f) * 0.01f);
  effect.SetFloat("Reflection", std::min(static_cast<float>(Reflection), 100.0f) * 0.01f);
  effect.SetFloat("Perspective", std::min(static_cast<float>(Perspective), 100.0f) * 0.01f);
  // Without the lake texture the grain is turned off.
  effect.SetFloat("TextureDetail",
                  lakeTexture_ ? std::min(static_cast<float>(TextureDetail), 100.0f) * 0.01f : 0.0f);
  effect.SetFloat("Sparkle", std::min(static_cast<float>(Sparkle), 200.0f) * 0.01f);
  // One factor pi / 180, as the lake has always turned its wind: not Radians, whose two steps round
  // otherwise.
  const float angle = static_cast<float>(WindAngle % 360) * (kPi / 180.0f);
  const float wind[2] = {std::cos(angle), std::sin(angle)};
  effect.SetFloatArray("Wind", wind, 2);
  const Rgb water = FromColourWord(WaterColour);
  effect.SetFloatArray("WaterColour", water.v, 3);
}

GK_REGISTER_CLASS(QX_2D_Light, FakeLake2D, "FakeLake2D");

}  // namespace gk
