/*
 * Implements the glass ball scene for the shader background base class. PrepareScene turns the
 * four image links into textures in images_. SetParameters binds those textures, with a presence
 * flag for each, alongside the ball's position, radius and material settings. Regions and Pieces
 * build their geometry from the same Radius, CentreX and CentreY, so the drawn area follows the
 * ball as the scene clock advances. The effect is registered once, and both of its sources are
 * prefixed with the shared shadow code.
 */
#include "scene/QX_GlassBallLight.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "scene/DeviceResources.h"
#include "scene/SceneColour.h"

namespace gk {

namespace {

const gfx::EffectKey kGlassBallEffect{"glimmerkit/glass_ball.fx", 1};

// "Main" is the whole look; "Around" draws only the shadow, for the pixels around the ball.
const gfx::EffectRegistrar registrar(kGlassBallEffect, [] {
  // These are static so that the pointers taken from c_str() stay valid after the lambda returns.
  static const std::string kShadow =
#include "scene/shaders/glass_ball/shadow.glsl"
      ;
  static const std::string kMain = kShadow +
#include "scene/shaders/glass_ball/main.glsl"
      ;
  static const std::string kAround = kShadow +
#include "scene/shaders/glass_ball/around.glsl"
      ;
  // The sampler names must match the names array in SetParameters. Only "Reflected" mirrors at its
  // edges; the other three clamp.
  return BackgroundEffect(kMain.c_str(),
                          {{"Reflected", gfx::D3DTADDRESS_MIRROR},
                           {"Highlight", gfx::D3DTADDRESS_CLAMP},
                           {"Shadow", gfx::D3DTADDRESS_CLAMP},
                           {"Inside", gfx::D3DTADDRESS_CLAMP}},
                          {{"Around", kAround.c_str()}});
});

constexpr float kTwoPi = 6.2831853f;
constexpr float kLoopSeconds = 20.0f;  // once round the path at speed 100

}  // namespace

void QX_GlassBallLight::TransferBody(FieldIO& io, uint32_t version) {
  TransferFileLink(io, "ReflectionImage", ReflectionImage);
  TransferFileLink(io, "HighlightImage", HighlightImage);
  TransferFileLink(io, "ShadowImage", ShadowImage);
  TransferFileLink(io, "InsideImage", InsideImage);
  io.UInt("Size", Size);
  io.Point("Centre", Centre);
  io.UInt("Speed", Speed);
  io.UInt("Refraction", Refraction);
  io.Int("DriftX", DriftX);
  io.Int("DriftY", DriftY);
  io.Int("Spin", Spin);
  io.Int("Reflection", Reflection);
  io.Int("Shadow", Shadow);
  io.Dword("GlassColour", GlassColour);
  io.Dword("RimColour", RimColour);
  TransferBaseRecord(io);
}

const gfx::EffectKey& QX_GlassBallLight::EffectKey() const {
  return kGlassBallEffect;
}

// Size is a diameter in percent of the height, so the radius is Size / 2 percent of it. For
// example, Size 40 on a 1080-pixel picture gives 40 × 0.005 × 1080 = 216 px. The cap at 400 limits
// the radius to twice the height.
float QX_GlassBallLight::Radius() const {
  const float h = static_cast<float>(PictureInfo.height);
  return std::min(static_cast<float>(Size), 400.0f) * 0.005f * h;
}

// The path is a slow figure of two sines of different rates, with a gentle bob on top.
float QX_GlassBallLight::CentreX() const {
  // The width is floored at 1, and the drift is limited to four picture widths either way. With
  // DriftX 420 at clock 5 s, sin(2π × 5 / 20) = 1, so x = Centre.x + 420.
  const float w = static_cast<float>(std::max<uint32_t>(PictureInfo.width, 1));
  const float drift = std::clamp(static_cast<float>(DriftX), -4.0f * w, 4.0f * w);
  return static_cast<float>(Centre.x) + drift * std::sin(kTwoPi * Clock() / kLoopSeconds);
}

float QX_GlassBallLight::CentreY() const {
  const float h = static_cast<float>(std::max<uint32_t>(PictureInfo.height, 1));
  const float drift = std::clamp(static_cast<float>(DriftY), -4.0f * h, 4.0f * h);
  const float t = Clock();
  // The vertical term runs at twice the horizontal rate with a phase of 0.8, which gives the
  // figure-of-two-sines path. The bob is 4% of the radius at 2.1 rad per second; at r = 216 it
  // moves the ball 8.64 px.
  return static_cast<float>(Centre.y) + drift * std::sin(kTwoPi * 2.0f * t / kLoopSeconds + 0.8f) +
         0.04f * Radius() * std::sin(2.1f * t);
}

std::vector<ShaderBackgroundScene::Region> QX_GlassBallLight::Regions() const {
  // The shadow reaches 1.6 radii right of the centre and 1.7 below it.
  const float r = Radius(), x = CentreX(), y = CentreY();
  // The box spans 1.3 r left, 2.0 r right, 1.05 r above and 1.75 r below the centre, with a
  // 2-pixel margin. For example, r = 100 at (960, 540) gives {828, 433, 1162, 717}.
  return {{x - 1.3f * r - 2, y - 1.05f * r - 2, x + 2.0f * r + 2, y + 1.75f * r + 2}};
}

bool QX_GlassBallLight::Pieces(std::vector<Piece>& pieces) const {
  // The shadow's rectangle (as in Regions, from a fifth of a radius below the centre down), then the
  // ball through its full look: a polygon round its circle, a pixel and a half wider.
  const float r = Radius(), x = CentreX(), y = CentreY();
  pieces.clear();
  // This shares its left, right and bottom edges with Regions. The 12 floats are two triangles,
  // six x,y vertices in all.
  const float x0 = x - 1.3f * r - 2, x1 = x + 2.0f * r + 2, y0 = y + 0.2f * r - 2, y1 = y + 1.75f * r + 2;
  pieces.push_back({"Around", {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1}, {}});
  const float edge = std::max(r, 1.0f) + 1.5f;
  // The number of sides grows with the square root of the size and is kept between 8 and 64. For r
  // = 216, edge = 217.5 and ceil(3.1416 × 14.75) = 47 sides. For r = 0, edge = 2.5 gives 5, which
  // is raised to 8.
  const int sides = std::clamp(static_cast<int>(std::ceil(3.1416f * std::sqrt(edge))), 8, 64);
  // Dividing by cos(π / sides) puts the middle of each flat side at distance edge, so the polygon
  // fully contains the circle of that radius.
  const float outer = edge / std::cos(kTwoPi * 0.5f / static_cast<float>(sides));
  Piece ball{"Main", {}, {}};
  // This is a fan: each triangle joins the centre to two neighbouring rim points.
  for (int k = 0; k < sides; ++k) {
    const float a0 = kTwoPi * static_cast<float>(k) / static_cast<float>(sides);
    const float a1 = kTwoPi * static_cast<float>(k + 1) / static_cast<float>(sides);
    ball.triangles.insert(ball.triangles.end(), {x, y, x + outer * std::cos(a0), y + outer * std::sin(a0),
                                                 x + outer * std::cos(a1), y + outer * std::sin(a1)});
  }
  pieces.push_back(std::move(ball));
  return true;
}

void QX_GlassBallLight::PrepareScene() {
  const ResourceKey* keys[4] = {&ReflectionImage, &HighlightImage, &ShadowImage, &InsideImage};
  for (size_t i = 0; i < images_.size(); ++i)
    images_[i] = keys[i]->name.empty() && keys[i]->stamp == 0 ? nullptr : GetTextureSet(*keys[i]).Current();
}

void QX_GlassBallLight::SetParameters(gfx::Effect& effect) {
  const float centre[2] = {CentreX(), CentreY()};
  effect.SetFloatArray("BallCentre", centre, 2);
  effect.SetFloat("BallRadius", Radius());
  // Refraction is capped at 200 percent, so the shader receives 0 to 2.
  effect.SetFloat("Refraction", std::min(static_cast<float>(Refraction), 200.0f) * 0.01f);
  effect.SetFloat("Reflection", static_cast<float>(std::clamp(Reflection, 0, 100)) * 0.01f);
  effect.SetFloat("ShadowStrength", static_cast<float>(std::clamp(Shadow, 0, 100)) * 0.01f);
  // Degrees are wrapped to under 360 before being turned into radians, which keeps the float small
  // as the clock grows. For example, Spin 12 at 35 s gives 420 mod 360 = 60°, or about 1.047 rad.
  // A negative Spin keeps its sign through fmod.
  effect.SetFloat("Spin", std::fmod(static_cast<float>(Spin) * Clock(), 360.0f) * (kTwoPi / 360.0f));
  const Rgb glass = FromColourWord(GlassColour), rim = FromColourWord(RimColour);
  effect.SetFloatArray("GlassColour", glass.v, 3);
  effect.SetFloatArray("RimColour", rim.v, 3);
  const char* names[4] = {"Reflected", "Highlight", "Shadow", "Inside"};
  const char* flags[4] = {"HasReflected", "HasHighlight", "HasShadow", "HasInside"};
  // Each flag is 1 when its texture exists and 0 otherwise, which lets the shader fall back to the
  // ball's own look for missing images.
  for (size_t i = 0; i < images_.size(); ++i) {
    effect.SetTexture(names[i], images_[i]);
    effect.SetFloat(flags[i], images_[i] ? 1.0f : 0.0f);
  }
}

GK_REGISTER_CLASS(QX_2D_Light, QX_GlassBallLight, "QX_GlassBallLight");

}  // namespace gk
