#pragma once
// Unsigned parameters with a scaled value that follows every change: seconds from hundredths, a speed
// factor from percent, an opacity byte from a transparency percentage.
//
//   float:         scaled = float(value) * scale + offset
//   unsigned char: scaled = the low 8 bits of the integer part of float(value) * scale + offset
#include <cstdint>
#include <type_traits>

#include "params/MediaParam.h"
#include "params/Truncate.h"

namespace gk {

template <class F>
class UINTSclaleTo : public MediaParamT<uint32_t> {
  static_assert(std::is_same_v<F, float> || std::is_same_v<F, unsigned char>);

 public:
  explicit UINTSclaleTo(uint32_t initial = 0, float scale = 1.0f, float offset = 0.0f)
      : MediaParamT<uint32_t>(initial), scaler_(*this, scale, offset) {}
  UINTSclaleTo(const UINTSclaleTo& other)
      : MediaParamT<uint32_t>(other), scaler_(*this, other.scaler_.scale, other.scaler_.offset) {}
  UINTSclaleTo& operator=(const UINTSclaleTo& other) {
    MediaParamT<uint32_t>::operator=(other);
    scaler_.scale = other.scaler_.scale;
    scaler_.offset = other.scaler_.offset;
    scaler_.Recompute();
    return *this;
  }

  F Scaled() const { return scaler_.scaled; }
  float Scale() const { return scaler_.scale; }
  float Offset() const { return scaler_.offset; }
  // Sets the scale and offset and recomputes the scaled value.
  void SetScale(float scale, float offset) {
    scaler_.scale = scale;
    scaler_.offset = offset;
    scaler_.Recompute();
  }

  static F ScaleValue(uint32_t value, float scale, float offset) {
    float scaled = static_cast<float>(value) * scale + offset;
    if constexpr (std::is_same_v<F, float>)
      return scaled;
    else
      return TruncLowByte(scaled);
  }

 private:
  class Scaler : public MediaControlT<MediaParamT<uint32_t>> {
   public:
    Scaler(MediaParamT<uint32_t>& param, float s, float o)
        : MediaControlT<MediaParamT<uint32_t>>(param), scale(s), offset(o) {
      Recompute();
    }
    void OnChanged(MediaControl*) override { Recompute(); }
    void Recompute() {
      if (param_) scaled = ScaleValue(param_->value, scale, offset);
    }
    float scale;
    float offset;
    F scaled{};
  };

  Scaler scaler_;
};

// An unsigned value with a float scaled value; scale 1 and offset 0 unless the owner sets them.
using MediaFloat = UINTSclaleTo<float>;

// A time in hundredths of a second; the scaled value is seconds.
class TimeParam : public UINTSclaleTo<float> {
 public:
  explicit TimeParam(uint32_t hundredths = 0) : UINTSclaleTo<float>(hundredths, 0.01f, 0.0f) {}
  float Seconds() const { return Scaled(); }
};

// A speed in percent whose scaled value is the speed factor (scale and offset are the owner's), with a
// clock that advances by the factor times the frame step.
class MediaSpeedParam : public UINTSclaleTo<float> {
 public:
  explicit MediaSpeedParam(uint32_t percent = 0, float scale = 1.0f, float offset = 0.0f)
      : UINTSclaleTo<float>(percent, scale, offset) {}

  // Advances the clock to time t (seconds). Time never runs backward for the clock, and one step
  // counts at most 0.2 s, so a stalled frame clock moves the object by at most 0.2 s times the factor.
  void AdvanceClock(float t);

  float step = 0;      // the last step, already multiplied by the factor
  float time = 0;      // accumulated seconds
  float lastTime = 0;  // the last time seen
};

}  // namespace gk
