// ALSA reports every failed lookup of its configuration on standard error ("cannot find card '0'", a
// screen of them on a machine without a sound card). The audio layer turns failures into one clear status
// of its own, so ALSA's messages are dropped.
#pragma once

namespace gk {

// From now on ALSA's library messages go nowhere. Safe to call more than once.
void SilenceAlsaMessages();

// Whether the machine has a sound card at all (a PCM device node under /dev/snd).
bool AnySoundCard();

}  // namespace gk
