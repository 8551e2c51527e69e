/*
 * Tiles a pattern, or an animated strip of its frames, over the picture. LoadEffect copies the
 * frames, their times and the pattern's size. Advance steps FrameIndex once the current frame's
 * time has passed. SetParameters turns the size, scale, flips and angle into the tile counts and a
 * coordinate transform. Render skips drawing without a pattern, unless the effect took the
 * capture.
 */
#include "effects/QX_PatternBrush.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "params/ParamIO.h"
#include "platform/math/Angle.h"
#include "platform/math/Matrix.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_PatternBrush::QX_PatternBrush() {
  recordVersion = 1;
  EffectFile.key = CommonResource(78);
  Speed.SetScale(0.02f, 0.0f);
  Speed.SetValue(50);
  // Time mode 1 makes SetParameters fade "mix_color" with the object's opacity.
  Timeline().timeMode.SetValue(1);
}

void QX_PatternBrush::TransferBody(FieldIO& io, uint32_t version) {
  Pattern.Transfer(io, "Pattern");
  TransferSetValue(io, "FlipY", FlipY);
  TransferSetValue(io, "FlipX", FlipX);
  TransferSetValue(io, "Angle", Angle);
  TransferSetValue(io, "PatternScale", PatternScale);
  TransferSetValue(io, "OffsetX", OffsetX);
  TransferSetValue(io, "OffsetY", OffsetY);
  TransferFXRecord(io);
}

void QX_PatternBrush::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  const TextureSet& set = GetTextureSet(Pattern.key);
  PatternTextures = set.textures;
  FrameTimes = set.frameTimes;
  PatternWidth = set.width;
  PatternHeight = set.height;
  PatternAspect = set.aspect;
  // A new pattern starts on its first frame.
  FrameIndex = 0;
}

void QX_PatternBrush::Advance(float t) {
  QX_FX_Constructor::Advance(t);
  const float clock = Speed.time;
  // When the clock runs backwards, the frame timer restarts at the new clock value.
  if (clock - LastSwitch < 0) LastSwitch = clock;
  // Using the smaller count keeps FrameIndex valid in both vectors.
  const size_t frames = std::min(FrameTimes.size(), PatternTextures.size());
  // For example, with FrameTimes {0.5, 1}, LastSwitch 0 and clock 0.6, frame 0's time is up: frame
  // 1 shows and LastSwitch becomes 0.6. At most one frame advances per call.
  if (frames > 0 && FrameIndex < frames && FrameTimes[FrameIndex] < clock - LastSwitch) {
    LastSwitch = clock;
    FrameIndex = static_cast<uint32_t>((FrameIndex + 1) % frames);
  }
}

void QX_PatternBrush::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  const float alpha = Timeline().timeMode.value == 1 ? Timeline().OpacityFactor() : 1.0f;
  values.Set("mix_color", {1, 1, 1, alpha});
  // A zero height means no pattern was loaded; only "mix_color" is set, which also avoids dividing
  // by the height below.
  if (PatternHeight == 0) return;
  const float factor = PatternScale.Scaled();
  const float tileW = static_cast<float>(PatternWidth) * factor,
              tileH = static_cast<float>(PatternHeight) * factor;
  // A pattern scale of 0 would make endless tiles: the pattern is then drawn at its own size.
  kx = static_cast<float>(scene.ImageWidth()) / (tileW != 0 ? tileW : static_cast<float>(PatternWidth));
  ky = static_cast<float>(scene.ImageHeight()) / (tileH != 0 ? tileH : static_cast<float>(PatternHeight));
  values.Set("scale", {static_cast<float>(PatternWidth) / static_cast<float>(PatternHeight), 1});
  values.Set("offset", {OffsetX.Scaled(), OffsetY.Scaled()});
  const float sx = FlipX.value != 0 ? -kx : kx, sy = FlipY.value != 0 ? -ky : ky;
  // A flip negates its axis's tile count before the rotation by Angle, which is stored in degrees.
  const Matrix t = MatrixScaling(sx, sy, 1) * MatrixRotationZ(Radians(static_cast<float>(Angle.value)));
  values.Set("coord_transf", {t(0, 0), t(0, 1), t(1, 0), t(1, 1)});
}

void QX_PatternBrush::SetTextures(gfx::Effect& effect) const {
  if (!PatternTextures.empty())
    effect.SetTexture("Pattern", PatternTextures[FrameIndex < PatternTextures.size() ? FrameIndex : 0]);
}

void QX_PatternBrush::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  EffectValues values;
  SetParameters(values, scene);
  if (PatternHeight == 0) {
    if (FXMode.value == 0) return;
    // With the capture taken, a fully transparent colour still draws, so the captured scene is
    // handed on unchanged.
    values.Set("mix_color", {1, 1, 1, 0});
  }
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  DrawOverPicture(scene);
}

void QX_PatternBrushC::TransferBody(FieldIO& io, uint32_t version) {
  // The whole base record is nested under "base", with the pattern's own record version.
  TransferRecord(io, "base", u"QX_PatternBrush", patternRecordVersion_,
                 [&](uint32_t v) { QX_PatternBrush::TransferBody(io, v); });
}

std::unique_ptr<QX_ABObj_Constructor> QX_PatternBrushC::Clone() const {
  // The copy is a plain QX_PatternBrush carrying the stored pattern record version.
  auto copy = std::make_unique<QX_PatternBrush>(static_cast<const QX_PatternBrush&>(*this));
  copy->recordVersion = patternRecordVersion_;
  return copy;
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_PatternBrush, "QX_PatternBrush");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_PatternBrushC, "QX_PatternBrushC");

}  // namespace gk
