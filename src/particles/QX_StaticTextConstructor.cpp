/*
 * Implements the text kinds drawn as one sprite through the text effect. LoadEffect makes the font
 * and a render-target texture sized from SpriteWidth and SpriteHeight within device and pixel
 * limits. PrepareRender rasterizes the text into that target only when the text, font, flags or
 * target generation have changed, and UpdateParticle places the sprite at the centre. The
 * scrolling kind enlarges the target to the measured text and advances a shift value that the
 * ScrollText technique reads. Timing read from version-1 records is applied to the timeline once,
 * when the effect loads.
 */
#include "particles/QX_StaticTextConstructor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "particles/KindEffects.h"
#include "platform/gfx/Device.h"
#include "platform/text/TextFormat.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"

namespace gk {

using namespace gfx;

namespace {

FontDesc DeviceFontDesc(const FontDescription& font) {
  FontDesc desc;
  desc.height = font.height;
  desc.weight = font.weight;
  // Any nonzero italic value counts as italic.
  desc.italic = font.italic != 0;
  desc.faceName = font.faceName;
  return desc;
}

}  // namespace

QX_StaticTextConstructor::QX_StaticTextConstructor() {
  recordVersion = 2;
  colour.SetValue(0x000000FF);
  Timeline().timeMode.SetValue(1);
}

QX_StaticTextConstructor::QX_StaticTextConstructor(const QX_StaticTextConstructor& other)
    : QX_StatBaseFXCtrl(other),
      vAlign(other.vAlign),
      hAlign(other.hAlign),
      text(other.text),
      font(other.font),
      drawFlags(other.drawFlags),
      oldTiming_(other.oldTiming_),
      hasOldTiming_(other.hasOldTiming_),
      textVersion_(other.textVersion_) {}  // a copy makes its own texture and font

QX_StaticTextConstructor::~QX_StaticTextConstructor() = default;

std::unique_ptr<QX_ABObj_Constructor> QX_StaticTextConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_StaticTextConstructor(*this));
}

void QX_StaticTextConstructor::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "VAlign", vAlign);
  TransferValue(io, "HAlign", hAlign);
  TransferSetValue(io, "Text", text);
  font.Transfer(io, "Font");
  if (version < 2) {
    io.BeginGroup("OldTiming");
    const char* names[4] = {"fadeIn", "fadeOut", "shown", "hidden"};
    // Four uints in the order fadeIn, fadeOut, shown, hidden; they are present only in records
    // before version 2.
    for (int i = 0; i < 4; ++i) io.UInt(names[i], oldTiming_[i]);
    io.EndGroup();
  }
  TransferStatBaseRecord(io);
  // hasOldTiming_ changes only when reading, and only a version-1 record sets it; ApplyOldTiming
  // then consumes it.
  if (io.Reading()) hasOldTiming_ = version < 2;
}

void QX_StaticTextConstructor::ApplyOldTiming() {
  if (!hasOldTiming_) return;
  // Old records kept their timing in the object, in thousandths of a second; no shown time means always
  // visible. The stored timeline stays as read, so that the record is written back unchanged.
  hasOldTiming_ = false;
  QX_TimeLineControl& timeline = Timeline();
  if (oldTiming_[2] != 0) {
    // Each value is divided by 10: a stored 2500 becomes 250 on the timeline, with minimum and
    // maximum durations set equal.
    timeline.fadeInTime.SetValue(oldTiming_[0] / 10);
    timeline.fadeOutTime.SetValue(oldTiming_[1] / 10);
    timeline.shownDuration.min.SetValue(oldTiming_[2] / 10);
    timeline.shownDuration.max.SetValue(oldTiming_[2] / 10);
    timeline.hiddenDuration.min.SetValue(oldTiming_[3] / 10);
    timeline.hiddenDuration.max.SetValue(oldTiming_[3] / 10);
  } else {
    timeline.mode.SetValue(0);
  }
}

void QX_StaticTextConstructor::TransferTextRecord(FieldIO& io) {
  // The qualified call keeps the scrolling kind's TransferBody from running for the inner record.
  TransferRecord(io, "base", u"QX_StaticTextConstructor", textVersion_,
                 [&](uint32_t v) { QX_StaticTextConstructor::TransferBody(io, v); });
}

void QX_StaticTextConstructor::UpdateFlags() {
  // HAlign 1 centres and 2 right-aligns, anything else is left; VAlign 1 centres vertically and 2
  // bottom-aligns, anything else is top.
  drawFlags = hAlign.value == 1 ? uint32_t{DT_CENTER} : hAlign.value == 2 ? uint32_t{DT_RIGHT} : 0u;
  if (vAlign.value == 1) drawFlags |= DT_VCENTER;
  if (vAlign.value == 2) drawFlags |= DT_BOTTOM;
}

void QX_StaticTextConstructor::TrackForResets(Device& device) {
  auto* resources = DeviceResources::Current();
  // The font is tracked only when the current resources belong to this same device.
  if (!resources || &resources->Device() != &device) return;
  if (textFont_) resources->Track(textFont_);
}

uint32_t QX_StaticTextConstructor::LimitedWidth() const {
  return Limited(*this, "SpriteWidth", spriteWidth.value, kMaxTargetSide);
}

uint32_t QX_StaticTextConstructor::LimitedHeight() const {
  return Limited(*this, "SpriteHeight", spriteHeight.value, kMaxTargetSide);
}

double QX_StaticTextConstructor::SpriteAreaBound() const {
  return static_cast<double>(LimitedWidth()) * static_cast<double>(LimitedHeight());
}

std::u16string_view QX_StaticTextConstructor::ShownText() const {
  std::u16string_view shown = text.value;
  if (shown.size() <= kMaxTextLength) return shown;
  ReportLimit(*this, "Text length", shown.size(), kMaxTextLength);
  size_t n = kMaxTextLength;
  // If the last kept unit is a high surrogate, it is dropped: with a limit of 4 and "abc" followed
  // by a pair, 3 units are kept.
  if (shown[n - 1] >= 0xD800 && shown[n - 1] <= 0xDBFF) --n;  // keep surrogate pairs whole
  return shown.substr(0, n);
}

void QX_StaticTextConstructor::MakeTarget(uint32_t width, uint32_t height) {
  // Everything is cleared first, so every early return leaves no target, a zero size and the text
  // marked undrawn.
  textTarget_.reset();
  targetWidth_ = targetHeight_ = 0;
  drawn_ = false;
  Device* device = CurrentDevice();
  if (!device || width == 0 || height == 0) return;
  Caps caps;
  uint32_t maxW = kMaxTargetSide, maxH = kMaxTargetSide;
  if (Succeeded(device->GetDeviceCaps(&caps))) {
    // Device caps can only lower the side limits, and a cap of 0 is ignored.
    if (caps.maxTextureWidth) maxW = std::min(maxW, caps.maxTextureWidth);
    if (caps.maxTextureHeight) maxH = std::min(maxH, caps.maxTextureHeight);
  }
  width = std::min(width, maxW);
  height = std::min(height, maxH);
  // The product is taken in 64 bits; when it is over the limit, height is cut to kMaxTargetPixels
  // / width, but never below 1.
  if (uint64_t{width} * height > kMaxTargetPixels) {
    ReportLimit(*this, "text texture pixels", uint64_t{width} * height, kMaxTargetPixels);
    height = std::max<uint32_t>(1, kMaxTargetPixels / width);
  }
  textTarget_ = MakeRenderTargets(width, height, nullptr, 1);
  if (!textTarget_ || !textTarget_->Ready()) {
    textTarget_.reset();
    return;
  }
  // The recorded size is the one the target actually got, which may differ from the size
  // requested.
  width = textTarget_->width, height = textTarget_->height;
  targetWidth_ = width;
  targetHeight_ = height;
}

void QX_StaticTextConstructor::LoadEffect() {
  ApplyOldTiming();
  // Whatever effect the link names, text draws through our own.
  effect = CreateKindEffect(kTextEffectKey);
  textFont_.reset();
  if (Device* device = CurrentDevice()) {
    std::string error;
    textFont_ = Font::Create(*device, DeviceFontDesc(font.value), &error);
    // Without a font the target is still made; RasterizeText then clears it and draws no text.
    if (!textFont_) std::fprintf(stderr, "glimmerkit: no font for a text: %s\n", error.c_str());
    TrackForResets(*device);
  }
  // An oversized font height is only reported here, not clamped.
  if (font.value.height > kMaxFontHeight || font.value.height < -kMaxFontHeight)
    ReportLimit(*this, "font height",
                static_cast<uint64_t>(std::abs(static_cast<int64_t>(font.value.height))), kMaxFontHeight);
  // The target is made after the font, and UpdateFlags sets the drawFlags that RasterizeText
  // compares against what it last drew.
  MakeTarget(LimitedWidth(), LimitedHeight());
  UpdateFlags();
}

void QX_StaticTextConstructor::UpdateParticle(SpriteParticle& p) {
  p.position = centre.value;
  p.halfWidth = static_cast<float>(LimitedWidth()) * 0.5f;
  p.halfHeight = static_cast<float>(LimitedHeight()) * 0.5f;
  SetParticleColour(p);
}

void QX_StaticTextConstructor::RasterizeText(QX_2D_Light& scene) {
  const gfx::TexturePtr target = TextTarget();
  if (!target) return;
  // Rasterizing is skipped when the same target generation already holds the same text, font and
  // flags.
  if (drawn_ && drawnGeneration_ == textTarget_->generation && drawnText_ == text.value &&
      drawnFont_ == font.value && drawnFlags_ == drawFlags)
    return;
  Device* device = CurrentDevice();
  if (!device) return;
  // The font is remade only after an earlier draw with a different font; the first draw uses the
  // font made in LoadEffect.
  if (textFont_ && !(drawnFont_ == font.value) && drawn_) {
    // The font changed since the text was drawn: make the new one.
    textFont_ = Font::Create(*device, DeviceFontDesc(font.value));
    TrackForResets(*device);
  }
  SurfacePtr savedTarget, savedDepth, level;
  // The current colour target and depth surface are saved so they can be restored after drawing
  // into the text texture with depth off.
  device->GetRenderTarget(0, &savedTarget);
  device->GetDepthStencilSurface(&savedDepth);
  if (Failed(target->GetSurfaceLevel(0, &level))) return;
  device->SetRenderTarget(0, level);
  device->SetDepthStencilSurface(nullptr);
  scene.PushRenderTarget(target, kPictureCapture);
  // The target is cleared to 0x00FFFFFF, white with zero alpha, and the text is drawn in opaque
  // white.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);
  if (textFont_) {
    Rect rect{0, 0, static_cast<int32_t>(targetWidth_), static_cast<int32_t>(targetHeight_)};
    textFont_->DrawText(ShownText(), &rect, drawFlags, 0xFFFFFFFF);
  }
  device->SetRenderTarget(0, savedTarget);
  device->SetDepthStencilSurface(savedDepth);
  scene.PopRenderTarget();
  // Recording what was drawn lets the next call skip rasterizing when nothing has changed.
  drawn_ = true;
  drawnGeneration_ = textTarget_->generation;
  drawnText_ = text.value;
  drawnFont_ = font.value;
  drawnFlags_ = drawFlags;
  ++rasterCount_;
}

void QX_StaticTextConstructor::PrepareRender(QX_2D_Light& scene) {
  if (!TextTarget() || !effect) return;
  effect->SetTechnique("Common");
  // Texture1 is unbound before RasterizeText renders into the target that is bound to it
  // afterwards.
  effect->SetTexture("Texture1", nullptr);
  RasterizeText(scene);
  effect->SetTechnique("Common");
  effect->SetTexture("Texture1", TextTarget());
}

QX_ScrollingTextConstructor::QX_ScrollingTextConstructor() {
  recordVersion = 1;
}

std::unique_ptr<QX_ABObj_Constructor> QX_ScrollingTextConstructor::Clone() const {
  return std::unique_ptr<QX_ABObj_Constructor>(new QX_ScrollingTextConstructor(*this));
}

void QX_ScrollingTextConstructor::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "ScrollSpeed", scrollSpeed);
  TransferValue(io, "ScrollDirection", scrollDirection);
  TransferTextRecord(io);
}

void QX_ScrollingTextConstructor::LoadEffect() {
  QX_StaticTextConstructor::LoadEffect();
  uint32_t width = LimitedWidth(), height = LimitedHeight();
  if (TextFont() && width > 0 && height > 0) {
    // The text's own size where it is larger than the sprite.
    Rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // DT_CALCRECT only measures, growing rect to the text's extent without drawing.
    TextFont()->DrawText(ShownText(), &rect, drawFlags | DT_CALCRECT, 0xFFFFFFFF);
    // Each side only grows: text narrower or shorter than the sprite keeps the sprite's size.
    if (rect.right > 0 && static_cast<uint32_t>(rect.right) >= width)
      width = static_cast<uint32_t>(rect.right);
    if (rect.bottom > 0 && static_cast<uint32_t>(rect.bottom) >= height)
      height = static_cast<uint32_t>(rect.bottom);
  }
  // This replaces the sprite-sized target that the base LoadEffect made.
  MakeTarget(width, height);
  UpdateFlags();
}

void QX_ScrollingTextConstructor::UpdateParticle(SpriteParticle& p) {
  QX_StaticTextConstructor::UpdateParticle(p);
  // At timeline state 1 the scroll goes back to its start.
  if (Timeline().StateCode() == 1) {
    scrollU = scrollV = 0;
  } else if (scrollSpeed.value != 0) {  // a speed of 0 stands still
    // A larger ScrollSpeed scrolls more slowly: frameStep 1 with speed 50 moves 0.02 per step.
    // Directions 0 and 1 move v, 2 and 3 move u, and any other value stands still.
    const float step = frameStep / static_cast<float>(scrollSpeed.value);
    switch (scrollDirection.value) {
      case 0:
        scrollV += step;
        break;
      case 1:
        scrollV -= step;
        break;
      case 2:
        scrollU += step;
        break;
      case 3:
        scrollU -= step;
        break;
      default:
        break;
    }
  }
  auto shift = [](float s) {
    // Only the fractional part counts: q = 0.25 gives −0.25, q = −0.25 gives 0.25, and a whole
    // number gives 1.
    const float q = s - std::trunc(s);
    return q > 0 ? 3 * q - 1 : 3 * q + 1;
  };
  if (scrollDirection.value < 2)
    shiftValue = {0, shift(scrollV)};
  else
    shiftValue = {shift(scrollU), 0};
  p.uRange[0] = 0;
  // A 256-wide sprite in a 512-wide target gives 0.5, so the sprite shows the left half of the
  // target; a target width of 0 falls back to 1.
  p.uRange[1] = TargetWidth() ? static_cast<float>(LimitedWidth()) / static_cast<float>(TargetWidth()) : 1.0f;
  p.vRange[0] = 0;
  p.vRange[1] =
      TargetHeight() ? static_cast<float>(LimitedHeight()) / static_cast<float>(TargetHeight()) : 1.0f;
  SetParticleColour(p);
}

void QX_ScrollingTextConstructor::PrepareRender(QX_2D_Light& scene) {
  if (!TextTarget() || !effect) return;
  // SimpleText is set while the target is rasterized, and ScrollText with the shift is set for
  // drawing the sprite.
  effect->SetTechnique("SimpleText");
  effect->SetTexture("Texture1", nullptr);
  RasterizeText(scene);
  effect->SetTechnique("ScrollText");
  effect->SetFloatArray("Shift", shiftValue.data(), 2);
  effect->SetTexture("Texture1", TextTarget());
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_StaticTextConstructor, "QX_StaticTextConstructor");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_ScrollingTextConstructor, "QX_ScrollingTextConstructor");

}  // namespace gk
