/*
 * Registers the shifted-copy effect. It loads its effect through the base from its EffectFile
 * link, stores a region and two flags, and hands the effect an offset each frame.
 */
#include "effects/QX_BackgroundCopy.h"

#include "document/ClassRegistry.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_BackgroundCopy::QX_BackgroundCopy() {
  recordVersion = 1;
  EffectFile.key = CommonResource(75);
}

void QX_BackgroundCopy::TransferBody(FieldIO& io, uint32_t version) {
  Region.Transfer(io, "Region");
  TransferSetValue(io, "ShiftYOne", ShiftYOne);
  TransferSetValue(io, "ShiftXOne", ShiftXOne);
  TransferFXRecord(io);
}

void QX_BackgroundCopy::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  const float w = static_cast<float>(scene.ImageWidth()), h = static_cast<float>(scene.ImageHeight());
  const float x = w > 0 ? static_cast<float>(Region.centreX.value) / w : 0.0f;
  const float y = h > 0 ? static_cast<float>(Region.centreY.value) / h : 0.0f;
  // Example: a 1000-pixel-wide image with centreX 250 gives x = 0.25, or 1.25 when ShiftXOne is
  // set; a zero-sized image gives 0.
  values.Set("offset", {x + (ShiftXOne.value != 0 ? 1.0f : 0.0f), y + (ShiftYOne.value != 0 ? 1.0f : 0.0f)});
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_BackgroundCopy, "QX_BackgroundCopy");

}  // namespace gk
