#pragma once
// A glass ball floating over the picture: it refracts what lies behind it (turned over and magnified,
// as a solid ball of glass shows it), reflects its surroundings, casts a soft shadow with a bright
// caustic in it, and drifts slowly along a looping path.
#include <array>

#include "scene/ShaderBackground.h"

namespace gk {

class QX_GlassBallLight : public ShaderBackgroundScene {
 public:
  QX_GlassBallLight() { recordVersion = 1; }
  const char16_t* ClassName() const override { return u"QX_GlassBallLight"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The ball's centre in picture pixels and its radius, at the scene's current clock.
  float CentreX() const;
  float CentreY() const;
  float Radius() const;

  // Stored settings. Empty image links leave the ball to its own look.
  ResourceKey ReflectionImage;        // the surroundings the glass reflects (empty: the picture, mirrored)
  ResourceKey HighlightImage;         // glare drawn over the ball's square (empty: a highlight of its own)
  ResourceKey ShadowImage;            // the shadow's shape, by its alpha (empty: a soft round shadow)
  ResourceKey InsideImage;            // something floating inside the ball (empty: nothing)
  uint32_t Size = 40;                 // the ball's diameter, percent of the picture height
  QX_Point Centre{960, 540};          // the middle of the ball's path, picture pixels
  uint32_t Speed = 100;               // percent; 100 goes once round the path in about 20 s
  uint32_t Refraction = 100;          // percent; 0 is flat glass, 100 a solid glass ball (up to 200)
  int32_t DriftX = 420;               // half the width of the path, picture pixels
  int32_t DriftY = 160;               // half its height, picture pixels
  int32_t Spin = 12;                  // degrees per second the reflected surroundings turn
  int32_t Reflection = 60;            // percent, how strongly the glass reflects
  int32_t Shadow = 60;                // percent, how dark the shadow is
  uint32_t GlassColour = 0x00FFF4E8;  // 0x00BBGGRR, the tint of the glass
  uint32_t RimColour = 0x00FFFFFF;    // 0x00BBGGRR, the light of the rim and the highlight

 protected:
  const gfx::EffectKey& EffectKey() const override;
  float ClockSpeed() const override { return static_cast<float>(Speed) * 0.01f; }
  void PrepareScene() override;
  void SetParameters(gfx::Effect& effect) override;
  // The ball with its shadow and caustic.
  std::vector<Region> Regions() const override;
  // Around the ball its shadow alone, the ball in full.
  bool Pieces(std::vector<Piece>& pieces) const override;

 private:
  std::array<gfx::TexturePtr, 4> images_;
};

}  // namespace gk
