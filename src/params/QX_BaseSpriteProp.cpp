/*
 * Sprite settings are stored after a nested view-object record. A version-1 record keeps its
 * textures in the version1 lists and ends after its frame times, so newer fields keep their
 * defaults. AdoptVersion1Textures later turns those lists into links. Frames() is never 0, so the
 * frame arithmetic never divides by zero.
 */
#include "params/QX_BaseSpriteProp.h"

#include "params/ParamIO.h"
#include "params/Truncate.h"

namespace gk {

QX_BaseSpriteProp::QX_BaseSpriteProp() {
  recordVersion = 7;
}

QX_BaseSpriteProp::QX_BaseSpriteProp(const QX_BaseSpriteProp& other) = default;

QX_BaseSpriteProp::~QX_BaseSpriteProp() = default;

uint32_t QX_BaseSpriteProp::NextFrame(uint32_t frame) const {
  // The sum is formed in 64 bits, so frame 0xFFFFFFFF plus 1 does not wrap before the modulo. With
  // 4 frames, 3 gives 0; with a frame count of 0, every frame gives 0.
  return static_cast<uint32_t>((uint64_t{frame} + 1) % Frames());
}

uint32_t QX_BaseSpriteProp::ApplyOpacity(uint32_t color) const {
  float factor = Timeline().OpacityFactor();
  auto alpha = static_cast<float>(color >> 24);
  // Example: colour 0x80FF0000 at opacity 0.5 gives alpha 128 * 0.5 = 64, so 0x40FF0000.
  return (uint32_t{TruncLowByte(factor * alpha)} << 24) | (color & 0x00FFFFFFu);
}

void QX_BaseSpriteProp::GetTextureSource(TextureSource& out, int32_t) const {
  out.link = &texture;
  out.sourceKind = textureSource;
  out.flag = false;
  // Four frames give 0.25; a frame count of 0 gives 1.
  out.frameFraction = 1.0f / static_cast<float>(Frames());
}

void QX_BaseSpriteProp::AdoptVersion1Textures(const AdoptRecordsFunction& adopt) {
  // Only an empty Texture link takes the old records, and the second record is adopted only then,
  // with no frame times.
  if (texture.Empty()) {
    if (!version1Records.empty()) texture.SetKey(adopt(version1Records, version1FrameTimes));
    if (version1SecondRecord.id != 0) secondTexture.SetKey(adopt({version1SecondRecord}, {}));
  }
  // Cleared either way, so HasVersion1Textures is false afterwards.
  version1Records.clear();
  version1FrameTimes.clear();
  version1SecondRecord = ResourceRecord{};
}

void QX_BaseSpriteProp::TransferBody(FieldIO& io, uint32_t version) {
  TransferRecord(io, "base", u"QX_ViewObjCtrl", viewObjCtrlVersion_,
                 [&](uint32_t v) { QX_ViewObjCtrl::TransferBody(io, v); });
  TransferValue(io, "Count", count);
  // The base class's SpeedPercent was stored here before version 3.
  if (version < 3) TransferValue(io, "SpeedPercent", speedPercent);
  TransferValue(io, "SizeScale", sizeScale);
  // SetValue keeps the scaled opacity byte in step with the percentage read.
  TransferSetValue(io, "Transparency", transparency);
  TransferValue(io, "BlendMode", blendMode);
  TransferValue(io, "Colour", colour);
  io.Float("AlphaSpeed", alphaSpeed);
  io.Float("AlphaMin", alphaMin);
  io.Float("AlphaMax", alphaMax);
  io.Float("SizeMin", sizeMin);
  io.Float("SizeMax", sizeMax);
  if (version == 1) {
    TransferList(io, "Records", version1Records, 16,
                 [](FieldIO& io, ResourceRecord& record) { io.Resource("record", record); });
    io.Resource("SecondRecord", version1SecondRecord);
  } else {
    texture.Transfer(io, "Texture");
    secondTexture.Transfer(io, "SecondTexture");
  }
  io.UInt("ExtraCount", extraCount);
  io.Float("ExtraValue", extraValue);
  io.UInt("FrameCount", frameCount);
  io.Float("FrameRate", frameRate);
  io.Bool("StripAnimated", stripAnimated);
  if (version == 1) {
    TransferList(io, "FrameTimes", version1FrameTimes, 4,
                 [](FieldIO& io, float& time) { io.Float("time", time); });
    return;
  }
  if (version > 3) io.Int("TextureSource", textureSource);
  if (version > 4) {
    TransferValue(io, "FlipV", flipV);
    TransferValue(io, "FlipH", flipH);
  }
  if (version > 5) TransferValue(io, "FrameGated", frameGated);
  if (version > 6) TransferSetValue(io, "Speed", speed);
}

}  // namespace gk
