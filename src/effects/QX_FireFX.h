#pragma once
// Flames inside the brush quad: a flame pattern made to lick and flicker by three layers of noise rising
// at different speeds, coloured from FireColor2 (cool) to FireColor1 (hot). The flame scene draws the same
// effect over its picture with the technique "AsEffect".
//
// Fire is soft: its heat is worked out at half the resolution it lands on the screen with, in a target
// of its own, and laid over the slide from that target filtered ("MainHeat" then "MainOver",
// "AsEffectHeat" then "AsEffectOver" or "AsEffectWithPicture"). An effect without those techniques, or a
// device without the target, draws "Main" or "AsEffect" at full resolution.
#include <array>
#include <memory>

#include "effects/QX_FX_Constructor.h"
#include "params/MediaColor.h"
#include "scene/DeviceResources.h"

namespace gk {

class QX_FireFX : public QX_FX_Constructor {
 public:
  QX_FireFX();
  QX_FireFX(const QX_FireFX& other) = default;

  const char16_t* ClassName() const override { return u"QX_FireFX"; }
  // Version 3: uint32 FireColor1, FireColor2, int32 FireOption, the FirePattern and FireNoise links,
  // uint32 Density, Brightness, TextureSpan. Version 2: the BrushQuad first, and the base's reserved
  // int32 before the three values. Versions 0 and 1: nothing of its own. Then the "QX_FX_Constructor"
  // record.
  void TransferBody(FieldIO& io, uint32_t version) override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return std::make_unique<QX_FireFX>(*this); }

  // Our fire effect, the pattern and noise textures, then the 8 × 8 brush grid.
  void LoadEffect(const gfx::TexturePtr& mask) override;
  // The grid over the brush quad in the brush's own coordinates: u from 0 to 1 / TextureSpan across,
  // v from 0 at corner 0 (the flames' top) to 1 at corner 1.
  void UpdateBrushMesh() override;
  // "c11", "c12", "c13", "bg_scale_factor", "ColorK1", "ColorK2", "Brightness", "Density".
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override;
  void SetTextures(gfx::Effect& effect) const override;
  // The flames, inside the brush quad only ("Main"). With FXMode set, the captured scene is first put
  // back over the picture as it is.
  void Render(QX_2D_Light& scene) override;
  // For the flame scene: the flames over `quad` (picture pixels; texture coordinates from (0, 0) to
  // (1, vMax)) with "AsEffect": only the matrices, the textures and the rising noise are set; the
  // technique has its own colours. `corners` are the quad's top left, bottom left, top right and bottom
  // right corners in picture pixels.
  void DrawAsEffect(const gfx::VertexBufferPtr& quad, const std::array<Vector3, 4>& corners, float vMax);
  // For the flame scene: the band's flames as DrawAsEffect works them out, drawn in one opaque pass
  // with the picture under them over `pictureQuad` (picture pixels; texture coordinates over the band,
  // (0, 0) at its top left and (1, 1) at its bottom right). False, with nothing drawn, when the effect
  // lacks "AsEffectWithPicture" or the flames' target cannot be had.
  bool DrawAsEffectWithPicture(const std::array<Vector3, 4>& corners, float vMax,
                               const gfx::VertexBufferPtr& pictureQuad, const gfx::TexturePtr& picture,
                               uint32_t pictureWidth, uint32_t pictureHeight);
  // For the flame scene: only the band's flames as DrawAsEffectWithPicture works them out, in the
  // flames' target (premultiplied colour; texture coordinates over the band, as there). The target's
  // texture, or null, with nothing drawn, when the effect lacks the techniques or the target cannot be had.
  // Only the part `visible` of the target is worked out (left, top, right, bottom in its texture
  // coordinates, widened to whole texels and one more for filtering); the rest is left as it was.
  gfx::TexturePtr DrawAsEffectHeat(const std::array<Vector3, 4>& corners, float vMax,
                                   const std::array<float, 4>& visible = {0, 0, 1, 1});

  // The noise layers' offsets at the current clock: (0, 1.3), (0, 2.1), (0, 2.3) times Clock.
  void NoiseOffsets(EffectValues& values) const;

  MediaColor FireColor1{0x0000FFFF};
  MediaColor FireColor2{0x000000FF};
  MediaParamT<int32_t> FireOption{0};  // stored; drawing does not read it
  QX_ImageFileLink FirePattern;
  QX_ImageFileLink FireNoise;
  UINTSclaleTo<float> Density{100, 0.01f, -1.0f};
  UINTSclaleTo<float> Brightness{15, 0.02f, 0.0f};
  UINTSclaleTo<float> TextureSpan{100, 0.01f, 0.0f};

  gfx::TexturePtr PatternTexture;
  gfx::TexturePtr NoiseTexture;

 private:
  // Draws `heatTechnique` into the heat target, sized for a quad of `corners` on the current render
  // target, over brush coordinates (0, 0) to (spanU, spanV); then makes `overTechnique` current with the
  // target bound. False (nothing drawn) when the effect lacks either technique or the target cannot be
  // had.
  bool DrawHeat(const char* heatTechnique, const char* overTechnique, const std::array<Vector3, 4>& corners,
                float spanU, float spanV, float heatRange, const std::array<float, 4>& part = {0, 0, 1, 1});

  // What the half-resolution flames draw with, made on first use. A copy of the fire starts without
  // them: the buffers are filled for one fire's quad.
  struct HeatDrawing {
    HeatDrawing() = default;
    HeatDrawing(const HeatDrawing&) {}
    HeatDrawing& operator=(const HeatDrawing&) { return *this; }

    std::shared_ptr<RenderTargetPair> target;
    gfx::VertexBufferPtr quad;  // the target's quad in clip space
    float quadSpan[2] = {0, 0};
    std::array<uint32_t, 4> quadTexels{};  // the texels the quad covers: left, top, right, bottom
    // The flame scene's band over the picture, with texture coordinates over the whole target.
    gfx::VertexBufferPtr overQuad;
    std::array<Vector3, 4> overCorners{};
    bool overFilled = false;
  };
  HeatDrawing heat_;
};

}  // namespace gk
