#pragma once
// Text on the slide: a static text drawn into a texture of its own and shown on one sprite, tinted by
// the object's colour, and a scrolling text that moves that texture through its sprite in one of four
// directions. The text is rasterised into its texture once and drawn again only when the text, the font
// or the texture change.
#include <array>
#include <cstdint>
#include <memory>

#include "params/FontMediaParam.h"
#include "params/MediaParam.h"
#include "particles/QX_StatBaseFXCtrl.h"
#include "platform/gfx/Resources.h"
#include "platform/text/Font.h"
#include "scene/DeviceResources.h"

namespace gk {

class QX_StaticTextConstructor : public QX_StatBaseFXCtrl {
 public:
  // Red text (0x000000FF) that fades with its timeline (TimeMode 1).
  QX_StaticTextConstructor();
  ~QX_StaticTextConstructor() override;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // Our text effect, the font, the text's texture at SpriteWidth × SpriteHeight and the flags.
  void LoadEffect() override;
  // The sprite at the centre, SpriteWidth × SpriteHeight.
  void UpdateParticle(SpriteParticle& p) override;
  // Draws the text into its texture when needed, then sets the effect up to show it.
  void PrepareRender(QX_2D_Light& scene) override;
  // DrawFlags from the alignments: DT_CENTER or DT_RIGHT for HAlign 1 or 2, DT_VCENTER or DT_BOTTOM
  // for VAlign 1 or 2.
  void UpdateFlags();
  // A version-1 record's old timing, put into the timeline (once; the render object's copy does it).
  void ApplyOldTiming();

  const char16_t* ClassName() const override { return u"QX_StaticTextConstructor"; }
  // int32 VAlign, int32 HAlign, string Text, the font (int32 height, uint32 weight, int32 italic,
  // string face), before version 2 four uint32 of old timing (thousandths: fade-in, fade-out, shown,
  // hidden), then the "QX_StatBaseFXCtrl" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<int32_t> vAlign{0};  // 1 centre, 2 bottom, else top
  MediaParamT<int32_t> hAlign{0};  // 0 left, 1 centre, 2 right
  MediaParamT<qx_string> text;
  FontMediaParam font;
  uint32_t drawFlags = 0;

  // The text's texture and its size (0 × 0 while there is none).
  gfx::TexturePtr TextTarget() const { return textTarget_ ? textTarget_->Current() : nullptr; }
  uint32_t TargetWidth() const { return targetWidth_; }
  uint32_t TargetHeight() const { return targetHeight_; }
  const FontPtr& TextFont() const { return textFont_; }
  // How many times the text has been rasterised into its texture.
  uint32_t RasterCount() const { return rasterCount_; }

  // The largest side of a text texture, in pixels.
  static constexpr uint32_t kMaxTargetSide = 8192;
  // The most pixels of a text texture (64 MB); a taller texture is cut at the bottom.
  static constexpr uint32_t kMaxTargetPixels = 16u << 20;
  // The most characters drawn; the rest of a longer text is left out.
  static constexpr size_t kMaxTextLength = 32768;
  // The most pixels of the font's height (the font machinery draws no larger).
  static constexpr int32_t kMaxFontHeight = 2048;

  // SpriteWidth and SpriteHeight cut to kMaxTargetSide (said once).
  uint32_t LimitedWidth() const;
  uint32_t LimitedHeight() const;
  // The sprite covers SpriteWidth × SpriteHeight.
  double SpriteAreaBound() const override;
  // The text as drawn: at most kMaxTextLength characters (said once), never half a surrogate pair.
  std::u16string_view ShownText() const;

 protected:
  QX_StaticTextConstructor(const QX_StaticTextConstructor& other);
  // The complete "QX_StaticTextConstructor" record inside a derived kind's.
  void TransferTextRecord(FieldIO& io);
  // Makes the text's texture at width × height (each at least 1 and at most kMaxTargetSide; none when
  // either is 0).
  void MakeTarget(uint32_t width, uint32_t height);
  // Draws the text into its texture unless it already holds this text in this font.
  void RasterizeText(QX_2D_Light& scene);
  // The resource table tells the text's font about device resets.
  void TrackForResets(gfx::Device& device);

 private:
  std::array<uint32_t, 4> oldTiming_{};  // version 1: fade-in, fade-out, shown, hidden
  bool hasOldTiming_ = false;
  uint32_t textVersion_ = 2;
  // One render target of the resource table: let go of before a device reset and made again after it,
  // when the text is drawn into it again.
  std::shared_ptr<RenderTargetPair> textTarget_;
  uint32_t drawnGeneration_ = 0;  // the target's generation the text was last drawn into
  uint32_t targetWidth_ = 0, targetHeight_ = 0;
  FontPtr textFont_;
  bool drawn_ = false;
  qx_string drawnText_;
  FontDescription drawnFont_;
  uint32_t drawnFlags_ = 0;
  uint32_t rasterCount_ = 0;
};

class QX_ScrollingTextConstructor : public QX_StaticTextConstructor {
 public:
  QX_ScrollingTextConstructor();
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override;

  // The text's texture grows to the measured text where the text is larger than the sprite.
  void LoadEffect() override;
  // The text rule, then the scroll: ScrollDirection 0 moves the text up, 1 down, 2 left, 3 right, one
  // pass per ScrollSpeed units of animation time; ScrollSpeed 0 stands still.
  void UpdateParticle(SpriteParticle& p) override;
  void PrepareRender(QX_2D_Light& scene) override;

  const char16_t* ClassName() const override { return u"QX_ScrollingTextConstructor"; }
  // uint32 ScrollSpeed, int32 ScrollDirection, then the "QX_StaticTextConstructor" record.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<uint32_t> scrollSpeed{0};
  MediaParamT<int32_t> scrollDirection{0};
  std::array<float, 2> shiftValue{0, 0};
  float scrollU = 1.0f / 3.0f;
  float scrollV = 0;

 protected:
  QX_ScrollingTextConstructor(const QX_ScrollingTextConstructor& other) = default;
};

}  // namespace gk
