#pragma once
// The background-scene classes that carry settings of their own before the complete "QX_2D_Light"
// record. Their records are read and written exactly; for now each plays as a plain picture scene.
#include <array>

#include "scene/QX_2D_Light.h"

namespace gk {

class QX_GlassBallLight : public QX_2D_Light {
 public:
  QX_GlassBallLight() { recordVersion = 1; }
  const char16_t* ClassName() const override { return u"QX_GlassBallLight"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  std::array<ResourceKey, 4> Images;
  uint32_t Scaled = 0;
  QX_Point Centre;
  std::array<uint32_t, 2> Values{};
  std::array<int32_t, 5> Ints{};
  std::array<uint32_t, 2> Colours{};  // 0x00BBGGRR
};

class QX_MatrixCodeLight : public QX_2D_Light {
 public:
  QX_MatrixCodeLight() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"QX_MatrixCodeLight"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  std::array<uint32_t, 3> Values{};
  std::array<int32_t, 3> Ints{};
  std::array<uint32_t, 2> Colours{};
  uint32_t Scaled = 0;
  ResourceKey Image;  // version 2 and later
};

class FakeLake2D : public QX_2D_Light {
 public:
  FakeLake2D() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"FakeLake2D"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  std::array<uint32_t, 6> Scaled{};  // version 2 and later; the second is a speed
  std::array<uint32_t, 2> Values{};
  int32_t Int = 0;
  uint32_t Colour = 0;
  qx_string MaskGuid;  // the key of the mask texture
  qx_string Text;
  bool Flag = false;
};

class QX_WaterRingLight : public QX_2D_Light {
 public:
  QX_WaterRingLight() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"QX_WaterRingLight"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  std::array<uint32_t, 9> Values{};  // version 2 and later; the last three are scaled settings
  int32_t Int = 0;
};

}  // namespace gk
