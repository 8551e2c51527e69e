#include "effects/QX_WaterfallFX.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "effects/EffectResources.h"
#include "effects/shaders/waterfall/WaterfallKey.h"
#include "params/FrameLimits.h"
#include "params/ParamIO.h"
#include "platform/math/Vector.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/ViewState.h"

namespace gk {

// The band count sizes a list and a draw per band every frame: a stored count beyond this is drawn
// with this many bands.
constexpr uint32_t kMaxBands = 256;

QX_WaterfallFX::QX_WaterfallFX() {
  recordVersion = 1;
  EffectFile.key = {FromUtf8(effects::kWaterfallEffectKey.name), effects::kWaterfallEffectKey.stamp};
  Speed.SetScale(0.02f, 0.0f);
  Distance.SetScale(0.004f, 0.0f);
}

void QX_WaterfallFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "BandStrength", BandStrength);
  TransferSetValue(io, "BandCount", BandCount);
  TransferSetValue(io, "NoiseAmplitude", NoiseAmplitude);
  TransferSetValue(io, "Unused", Unused);
  TransferSetValue(io, "Threshold", Threshold);
  NoiseMap.Transfer(io, "NoiseMap");
  TransferSetValue(io, "BandColor", BandColor);
  TransferSetValue(io, "Hidden", Hidden);
  TransferDirectionRecord(io);
}

void QX_WaterfallFX::LoadEffect(const gfx::TexturePtr& mask) {
  Bands.resize(Limited(*this, "BandCount", BandCount.value, kMaxBands));
  NoiseTexture = NoiseMap.Empty() ? nullptr : GetTextureSet(NoiseMap.key).Current();
  if (!NoiseTexture) NoiseTexture = gk::NoiseTexture();
  QX_FX_Constructor::LoadEffect(mask);
  // The authoring tool gives a waterfall no effect of its own: an empty link, or a module id that names
  // no waterfall effect of ours, draws with our waterfall effect.
  if (!Effect || !Effect->HasTechnique("ColorWaves"))
    Effect = GetEffect({FromUtf8(effects::kWaterfallEffectKey.name), effects::kWaterfallEffectKey.stamp});
  UpdateBrushMesh();
}

void QX_WaterfallFX::UpdateBrushMesh() {
  const SceneMetrics& metrics = CurrentSceneMetrics();
  const float pw = static_cast<float>(metrics.PictureWidth), ph = static_cast<float>(metrics.PictureHeight);
  // Corners in strip order: 0 left bottom, 1 left top, 2 right bottom, 3 right top.
  const Vector3& lb = BrushQuad.corners[0].value;
  const Vector3& lt = BrushQuad.corners[1].value;
  const Vector3& rb = BrushQuad.corners[2].value;
  const Vector3& rt = BrushQuad.corners[3].value;
  std::vector<EffectVertex> vertices;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const float s = column * 0.5f, t = row * 0.5f;
      const Vector3 p = Vec3Lerp(Vec3Lerp(lt, rt, s), Vec3Lerp(lb, rb, s), t);
      vertices.push_back({p.x, p.y, p.z, pw > 0 ? p.x / pw : 0.0f, ph > 0 ? p.y / ph : 0.0f});
    }
  std::vector<uint16_t> indices;
  for (uint16_t row = 0; row < 2; ++row)
    for (uint16_t column = 0; column < 2; ++column) {
      const uint16_t i = static_cast<uint16_t>(row * 3 + column);
      indices.insert(indices.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 3),
                                     static_cast<uint16_t>(i + 3), static_cast<uint16_t>(i + 1),
                                     static_cast<uint16_t>(i + 4)});
    }
  BrushMesh.Set(vertices, indices);
}

void QX_WaterfallFX::Advance(float t) {
  QX_FX_Constructor::Advance(t);
  const float clock = Speed.time;
  const size_t n = Bands.size();
  const float d = Distance.Scaled();
  float a = clock;
  for (size_t i = 0; i < n; ++i) {
    const float f = a - std::trunc(a);
    // Each band is the picture shifted further along the fall as its phase grows, so the bands stream
    // toward Angle (270 down the screen).
    Bands[i] = {Direction[0] * f * d, Direction[1] * f * d,
                BandStrength.Scaled() * (1 - std::fabs(2 * f - 1))};
    a = a + 1.0f / static_cast<float>(n);
  }
  const float s = BrushScale.Scaled() != 0 ? BrushScale.Scaled() : 1.0f;
  NoiseShift[0] = -clock * 0.1f * Direction[0] / s;
  NoiseShift[1] = -clock * 0.1f * Direction[1] / s;
}

void QX_WaterfallFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  values.Set("noise_shift", {NoiseShift[0], NoiseShift[1]});
  const std::vector<float>& scale = *values.Find("Scale");
  values.Set("bump_scale", {scale[0], scale[1]});
  values.Set("noise_amplitude", {NoiseAmplitude.Scaled()});
  const auto colour = BandColor.ToFloat3();
  values.Set("base_color", {colour[0], colour[1], colour[2]});
  values.Set("treshold", {Threshold.Scaled()});
}

void QX_WaterfallFX::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  EffectValues values;
  SetParameters(values, scene);
  values.ApplyTo(*Effect);
  // The waterfall draws only inside its quad: an effect that took the capture hands the rest of the
  // scene on unchanged.
  if (FXMode.value != 0) DrawOverPicture(scene);
  BindShared(scene);
  if (Hidden.value != 0) return;
  if (NoiseAmplitude.value > 0) {
    Effect->SetTexture("NoiseMap", NoiseTexture);
    Effect->SetTechnique("Noise");
    DrawIndexedWithEffect(BrushMesh, *Effect);
  }
  if (!Bands.empty()) {
    Effect->SetTechnique("ColorWaves");
    for (const Band& band : Bands) {
      const float shift[2] = {band.shiftX, band.shiftY};
      Effect->SetFloatArray("shift", shift, 2);
      Effect->SetFloat("transluency", band.transluency);
      DrawIndexedWithEffect(BrushMesh, *Effect);
    }
  }
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_WaterfallFX, "QX_WaterfallFX");

}  // namespace gk
