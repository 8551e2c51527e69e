#pragma once
// Float-to-integer conversions that stay defined for every float a document can hold.
#include <cmath>
#include <cstdint>
#include <limits>

namespace gk {

// The integer part of v (truncated toward zero), saturated to the int32 range; NaN gives 0.
inline int32_t TruncToInt32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The low 8 bits of the integer part of v (truncated toward zero), as two's complement wraps them:
// -2.55 gives 254. NaN and infinities give 0.
inline uint8_t TruncLowByte(float v) {
  if (!std::isfinite(v)) return 0;
  double whole = std::trunc(static_cast<double>(v));
  double low = std::fmod(whole, 256.0);  // exact; same sign as whole
  if (low < 0) low += 256.0;
  return static_cast<uint8_t>(low);
}

}  // namespace gk
