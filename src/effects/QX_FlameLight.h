#pragma once
// A background scene with a band of flames along the bottom of its picture and a heat haze that redraws
// the whole finished slide (picture, flames and objects) through a rising shimmer.
#include "effects/EffectDraw.h"
#include "effects/QX_FireFX.h"
#include "scene/QX_2D_Light.h"

namespace gk {

class QX_FlameLight : public QX_2D_Light {
 public:
  QX_FlameLight();

  const char16_t* ClassName() const override { return u"QX_FlameLight"; }
  // Version 2: int32 ShowFire, int32 ShowHaze, uint32 FireOffset, the HazeBumpMap and HazeEffectFile
  // links, uint32 HazeSpeed, HazeStrength, HazeBumpScale, the complete "QX_FireFX" record. Version 1:
  // a uint32 (the fire's speed) after FireOffset, and two further links instead of the fire's record.
  // Then the "QX_2D_Light" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  // The picture and bars, the flame and haze quads, the haze's bump map and effect (no effect: no haze),
  // then the fire's effect and textures.
  void Prepare() override;
  void SetTargetSize(int32_t width, int32_t height) override;
  // The fire's clock, the camera, then the haze's clock and values.
  void Advance(float t) override;
  // The haze takes the whole slide as a texture, unless it bends the picture and the flames straight
  // onto the target (HazeWithoutCapture).
  bool NeedsSceneTexture() const override { return HazeOn() && !HazeWithoutCapture(); }
  // The picture (the target always cleared first), then the flames: where the fire's effect can, the
  // picture above the band as the base draws it and the band in one pass with its flames. Without a
  // capture the haze draws them both here, through its shimmer.
  void DrawBackground(int flag) override;
  // Ends the capture and draws it through the haze; flag 0 then draws the bars.
  void DrawBorders(int flag) override;

  // Whether the haze is drawn: ShowHaze set (any value but 0) and a haze effect to draw it with.
  bool HazeOn() const { return ShowHaze.value != 0 && (!prepared_ || HazeEffect != nullptr); }
  // The flames' band in picture pixels, top and bottom: the lowest 65 % of the picture, moved down by
  // 0.5 % of its height per unit of FireOffset.
  std::array<float, 2> FireBand() const;

  MediaParamT<int32_t> ShowFire{1};
  MediaParamT<int32_t> ShowHaze{1};
  MediaParamT<uint32_t> FireOffset{0};
  QX_FireFX Fire;
  QX_ImageFileLink HazeBumpMap;
  QX_HLSLEffectFile HazeEffectFile;
  MediaSpeedParam HazeSpeed{50, 0.001f, 0.0f};
  UINTSclaleTo<float> HazeStrength{25, 0.002f, 0.0f};
  UINTSclaleTo<float> HazeBumpScale{88, -0.009f, 1.0f};

  gfx::EffectPtr HazeEffect;
  gfx::TexturePtr HazeBumpTexture;
  float HazeAspect = 1.0f;

 private:
  void UpdateQuads();
  // The picture with the band's flames over it in one pass (see DrawBackground); false, with nothing
  // drawn, when the fire cannot draw that way.
  bool DrawPictureWithFlames();
  // Whether the haze draws the picture and the flames in one pass straight onto the target, reading the
  // picture and the flames' target through its bend: nothing draws over the background this frame,
  // the flames burn over the picture and the effects have the techniques for it.
  bool HazeWithoutCapture() const;
  // What of the picture the target shows: left, top, right, bottom in its texture coordinates.
  std::array<float, 4> VisiblePicture() const;
  // That pass, after the flames' target; false, with nothing drawn, when the target cannot be had.
  bool DrawHazeWithoutCapture();
  // The grid the haze is drawn on with "BumpmapDistortGrid" (kHazeCellsAcross cells across the picture).
  void UpdateHazeGrid();

  gfx::VertexBufferPtr fireQuad_;
  gfx::VertexBufferPtr hazeQuad_;
  gfx::VertexBufferPtr aboveBandQuad_;    // the picture above the flames' band
  gfx::VertexBufferPtr pictureBandQuad_;  // the band, as far down as the picture reaches
  EffectMesh hazeGrid_;
  uint32_t gridWidth_ = 0, gridHeight_ = 0, gridCellsAcross_ = 0;  // what the grid was made for
  bool prepared_ = false;
  uint32_t quadWidth_ = 0, quadHeight_ = 0, quadOffset_ = 0;
  // A version-1 record's two further links, written back as they were read.
  ResourceKey version1Links_[2];
};

}  // namespace gk
