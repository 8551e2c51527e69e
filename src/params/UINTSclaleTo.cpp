/*
 * Advances the speed clock by the capped frame step times the speed factor.
 */
#include "params/UINTSclaleTo.h"

namespace gk {

void MediaSpeedParam::AdvanceClock(float t) {
  if (lastTime > t) lastTime = t;
  step = t - lastTime;
  if (step > 0.2f) step = 0.2f;
  step = step * Scaled();
  time = time + step;
  lastTime = t;
}

}  // namespace gk
