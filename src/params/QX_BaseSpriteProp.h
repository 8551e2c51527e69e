#pragma once
// The stored settings every sprite particle system has: count, size, transparency and colour, the alpha
// pulse, the size range, its images, strip animation, flips and speed.
#include <cstdint>
#include <functional>
#include <vector>

#include "document/ArchiveTypes.h"
#include "params/MediaColor.h"
#include "params/QX_FileLink3.h"
#include "params/QX_ViewObjCtrl.h"
#include "params/UINTSclaleTo.h"

namespace gk {

struct SpriteParticle;

class QX_BaseSpriteProp : public QX_ViewObjCtrl {
 public:
  QX_BaseSpriteProp();
  ~QX_BaseSpriteProp() override;

  // Start or restart a particle, and move it by one frame: each particle kind defines them.
  virtual void InitParticle(SpriteParticle& p) {}
  virtual void UpdateParticle(SpriteParticle& p) {}
  // The frame after `frame` of the strip animation, back to 0 after the last.
  virtual uint32_t NextFrame(uint32_t frame) const;
  virtual uint32_t ParticleCount() const { return count.value; }
  // The colour with its alpha byte multiplied by the timeline's opacity (truncated); red, green and
  // blue unchanged.
  virtual uint32_t ApplyOpacity(uint32_t color) const;

  // The Texture link, TextureSource, no flag and one frame's share of the image.
  void GetTextureSource(TextureSource& out, int32_t unused = 0) const override;

  // The opacity byte of the transparency: 0 % gives 255, 100 % gives 0.
  uint8_t Opacity() const { return transparency.Scaled(); }

  // Records of version 1 carry their textures inside themselves. When the Texture link is still empty,
  // `adopt` files them in the resource table and returns the key they are filed under: the list with
  // its frame times becomes the Texture link, the further record (when its id is not 0) the
  // SecondTexture link. The version-1 lists are emptied either way.
  using AdoptRecordsFunction = std::function<ResourceKey(const std::vector<ResourceRecord>& records,
                                                         const std::vector<float>& frameTimes)>;
  void AdoptVersion1Textures(const AdoptRecordsFunction& adopt);
  bool HasVersion1Textures() const { return !version1Records.empty() || version1SecondRecord.id != 0; }

  const char16_t* ClassName() const override { return u"QX_BaseSpriteProp"; }
  // The "QX_ViewObjCtrl" record, then the sprite settings; versions 1 to 7.
  void TransferBody(FieldIO& io, uint32_t version) override;

  MediaParamT<uint32_t> count{1};
  MediaParamT<uint32_t> sizeScale{0};
  UINTSclaleTo<unsigned char> transparency{0, -2.55f, 255.0f};
  MediaParamT<int32_t> blendMode{0};
  MediaColor colour{0x00FFFFFF};
  float alphaSpeed = 0;
  float alphaMin = 0;
  float alphaMax = 1;
  float sizeMin = 1;
  float sizeMax = 1;
  QX_ImageFileLink texture;
  QX_ImageFileLink secondTexture;
  uint32_t extraCount = 1;  // stored and copied only
  float extraValue = 0;     // stored and copied only
  uint32_t frameCount = 1;
  float frameRate = 0;
  bool stripAnimated = false;
  int32_t textureSource = 0;
  MediaParamT<int32_t> flipV{0};
  MediaParamT<int32_t> flipH{0};
  MediaParamT<int32_t> frameGated{0};
  MediaSpeedParam speed{100, 0.01f, 0.0f};

  // Version 1 only: the textures as that version stored them.
  std::vector<ResourceRecord> version1Records;
  std::vector<float> version1FrameTimes;
  ResourceRecord version1SecondRecord;

 protected:
  QX_BaseSpriteProp(const QX_BaseSpriteProp& other);

 private:
  // A count of 0 frames is taken as one frame.
  uint32_t Frames() const { return frameCount == 0 ? 1 : frameCount; }

  uint32_t viewObjCtrlVersion_ = 2;
};

}  // namespace gk
