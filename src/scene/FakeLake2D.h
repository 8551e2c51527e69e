#pragma once
// The lake: the lower part of the picture becomes a lake that mirrors the picture above it, its
// ripples running with the wind. The lake's shape comes from its mask (the image filed under MaskId):
// the water lies where the mask is white, and the mask's top edge is the horizon the picture is
// mirrored about. Without a mask (or with a mask painted white all over) the water fills the picture
// below Horizon.
#include "scene/ShaderBackground.h"

namespace gk {

class FakeLake2D : public ShaderBackgroundScene {
 public:
  FakeLake2D() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"FakeLake2D"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The mirror line as a fraction of the picture height (from the mask, else from Horizon).
  float HorizonFraction() const { return horizon_; }
  bool HasMask() const { return mask_ != nullptr; }

  // Stored settings (the first ten in version 2 and later).
  uint32_t RippleSize = 100;          // percent of the usual ripple size
  uint32_t Speed = 100;               // percent; how fast the ripples run
  uint32_t RippleStrength = 100;      // percent; 0 is a still mirror
  uint32_t Reflection = 80;           // percent of the mirror image in the water (the rest is WaterColour)
  uint32_t Perspective = 70;          // percent; how much ripples shrink toward the horizon
  uint32_t TextureDetail = 25;        // percent of the lake texture's grain
  uint32_t Horizon = 62;              // percent of the picture height, when the mask does not set it
  uint32_t Sparkle = 50;              // percent; glints on the ripples
  int32_t WindAngle = 260;            // degrees, the way the ripples travel (270: toward the viewer)
  uint32_t WaterColour = 0x00503418;  // 0x00BBGGRR, the colour of deep water
  // The mask, stored as the masks of screen effects are: its GUID, a name and a flag (not used in drawing).
  qx_string MaskId;
  qx_string MaskName;
  bool MaskFlag = true;

 protected:
  const gfx::EffectKey& EffectKey() const override;
  float ClockSpeed() const override { return static_cast<float>(Speed) * 0.01f; }
  void PrepareScene() override;
  void SetParameters(gfx::Effect& effect) override;
  // The picture below the horizon.
  std::vector<Region> Regions() const override;

 private:
  gfx::TexturePtr mask_;
  gfx::TexturePtr lakeTexture_;
  float horizon_ = 0.62f;
};

// The top of the water a mask paints: the first row (as a fraction of the height) in which at least
// 2 % of the pixels are white (red above one half). Negative when no row is, or when the water
// already starts in the top row (a mask painted all over sets no horizon).
float MaskHorizon(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba);

}  // namespace gk
