#pragma once
// A background scene that draws its picture through a shader of its own: one pass over the picture's
// quad, under the scene's camera and zoom, so it keeps the layout of every picture position. Objects
// draw over it as over a plain picture; the slide's fade and the letterbox bars follow as usual.
//
// A subclass names its effect (registered at start-up under a key of ours), sets the effect's
// parameters each frame and runs its own clock. The shader receives:
//   WorldViewProj  the picture quad's transform (camera and zoom);
//   Picture        the background picture (clamped at its edges);
//   PictureSize    float2, the picture's width and height in pixels;
//   Time           the scene's clock in seconds (advanced by Speed, each step at most 0.2 s).
// Without a picture or without the effect the scene draws as a plain picture.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Effect.h"
#include "platform/gfx/EffectLibrary.h"
#include "scene/QX_2D_Light.h"

namespace gk {

class ShaderBackgroundScene : public QX_2D_Light {
 public:
  void Prepare() override;
  void Advance(float t) override;
  void DrawBackground(int flag) override;

  // The clock the shader sees, in seconds.
  float Clock() const { return clock_; }
  // Whether the scene's own effect is ready (false: it draws as a plain picture).
  bool HasEffect() const { return effect_ != nullptr; }

 protected:
  // The key the scene's effect is registered under.
  virtual const gfx::EffectKey& EffectKey() const = 0;
  // How fast the scene's clock runs (1 = real time).
  virtual float ClockSpeed() const { return 1.0f; }
  // Device objects the scene needs besides its effect (textures); called by Prepare.
  virtual void PrepareScene() {}
  // Called once a frame before anything of the frame is asked or drawn, when the scene draws through its
  // effect: the place to work out what the frame's other calls read.
  virtual void PrepareFrame() {}
  // This frame's parameters.
  virtual void SetParameters(gfx::Effect& effect) = 0;
  // The technique of the full look this frame (one the effect lacks: "Main").
  virtual std::string_view MainTechnique() const { return "Main"; }

  // A rectangle of the picture, in picture pixels.
  struct Region {
    float x0, y0, x1, y1;
  };
  // Where the look differs from the plain picture this frame. Empty: everywhere (one pass through the
  // effect over the whole picture). Otherwise the plain picture is drawn and only these rectangles are
  // drawn again through the effect (they may overlap: the effect reads the picture, not the target).
  virtual std::vector<Region> Regions() const { return {}; }
  static constexpr size_t kMaxRegions = 32;
  // For a look drawn everywhere (Regions() empty) whose effect also has a cheap "Base" technique, which
  // gives the same pixels as "Main" wherever nothing more happens: the rectangles where more happens this
  // frame. The whole picture is then drawn through "Base" and only these rectangles again through "Main"
  // (the same quad, kept to them by the device's scissor, so the two meet without a seam). False: "Main"
  // over the whole picture.
  virtual bool BusyRegions(std::vector<Region>& regions) const { return false; }
  static constexpr size_t kMaxBusyRegions = 256;

  // A part of the look drawn through one technique of the effect: triangles of the picture (x, y in
  // picture pixels, three corners each; whatever lies outside the picture is cut away), with values of
  // its own set over the frame's parameters before it draws.
  struct Piece {
    std::string_view technique;
    std::vector<float> triangles;  // x0, y0, x1, y1, x2, y2 per triangle
    std::vector<std::pair<std::string_view, std::vector<float>>> values;
  };
  // The look as the plain picture with pieces drawn over it, for a look that differs from the picture
  // only in a few places. True: the plain picture is drawn, then the pieces in their order (where they
  // overlap, the later one wins). False (or a piece's technique missing from the effect): Regions() and
  // BusyRegions() decide as above.
  virtual bool Pieces(std::vector<Piece>& pieces) const { return false; }

 private:
  void DrawThroughEffect(const std::vector<Region>& regions);
  // "Base" over the whole picture, then "Main" inside each of `busy`; false (nothing drawn) where the
  // rectangles cannot be had on this target.
  bool DrawBaseAndBusy(const std::vector<Region>& busy);
  // The plain picture, then each piece; false (nothing drawn) where a piece's technique is missing.
  bool DrawPieces(int flag, const std::vector<Piece>& pieces);
  // The frame's parameters common to every way of drawing.
  void SetFrameParameters(gfx::Effect& effect);
  void UseMainTechnique();

  gfx::EffectPtr effect_;
  gfx::VertexBufferPtr regionQuads_;
  gfx::VertexBufferPtr pieceTriangles_;
  size_t pieceCapacity_ = 0;  // vertices pieceTriangles_ holds
  float clock_ = 0, lastTime_ = 0;
  bool started_ = false;
};

// The description of a background effect: techniques of one pass, opaque, made of the shared picture
// stage and a fragment stage: "Main" of `fragment`, and each of `techniques` (name and fragment). Samplers
// not listed in `samplers` wrap; "Picture" is clamped.
struct BackgroundTechnique {
  const char* name;
  const char* fragment;
};
gfx::EffectDescription BackgroundEffect(const char* fragment,
                                        std::vector<gfx::EffectSamplerDescription> samplers = {},
                                        const std::vector<BackgroundTechnique>& techniques = {});

// A managed A8R8G8B8 texture of w × h RGBA bytes (row 0 at the top) on the current device; null without
// one.
gfx::TexturePtr TextureFromRgba(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba);

// A well-mixed hash of two integers to [0, 1); the scenes' random layouts come from it, so they are the
// same on every run and never touch the shared random source.
float Hash01(uint32_t a, uint32_t b);

}  // namespace gk
