#pragma once
// Water rings: rain falls on the picture as on still water. Each drop lands at a random place of the
// rain area, and rings of a few crests spread from it, bending the picture beneath them and catching
// the light, until they die away and the drop falls again somewhere else.
#include <vector>

#include "scene/ShaderBackground.h"

namespace gk {

class QX_WaterRingLight : public ShaderBackgroundScene {
 public:
  QX_WaterRingLight() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"QX_WaterRingLight"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  struct Drop {
    float x = 0, y = 0;  // picture pixels
    float age = 0;       // 0 when it lands, 1 when its rings have died away
  };
  // The drops under way at the scene's clock.
  std::vector<Drop> CurrentDrops() const;
  // Seconds of the clock from a drop's landing until its rings are gone.
  float DropLife() const;

  static constexpr uint32_t kMaxDrops = 32;

  // Stored settings (the nine uint32 in version 2 and later).
  uint32_t Drops = 10;        // drops under way at once (0 to 32; 0: no rain)
  uint32_t RingRadius = 180;  // picture pixels the first crest travels
  uint32_t RingWidth = 18;    // picture pixels between crests
  uint32_t AreaTop = 0;       // percent of the picture height: where the rain area begins
  uint32_t AreaBottom = 100;  // percent: where it ends
  uint32_t Crests = 3;        // crests per drop (1 to 8)
  uint32_t Speed = 100;       // percent; at 100 a drop's rings last about 3 s
  uint32_t Strength = 100;    // percent; how far the crests bend the picture
  uint32_t Highlight = 60;    // percent; how bright the crests' lit side gets
  int32_t Flatten = 0;        // percent; 0 circles, more flattens the rings as on water seen at an angle

 protected:
  const gfx::EffectKey& EffectKey() const override;
  float ClockSpeed() const override { return static_cast<float>(Speed) * 0.01f; }
  void SetParameters(gfx::Effect& effect) override;
  // Each drop's rings.
  std::vector<Region> Regions() const override;
  // Each drop's rings, as the band they cover.
  bool Pieces(std::vector<Piece>& pieces) const override;

 private:
  struct RingShape {
    float radius;   // how far the first crest travels, picture pixels
    float width;    // between crests
    float span;     // from the first crest to the last
    float flatten;  // the rings' height over their width on the picture
  };
  RingShape Shape() const;
};

}  // namespace gk
