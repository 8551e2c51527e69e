#pragma once
// How long a sound lasts, in hundredths of a second, as its timeline takes it.
#include <cstdint>
#include <optional>
#include <span>

namespace gk {

struct WavParseResult;

// A WAV sound: the "data" chunk's size over the stored average byte rate, rounded to the nearest
// hundredth. Null when the bytes are not a WAV file we play.
std::optional<uint32_t> WavLengthHundredths(const WavParseResult& wav);

// A compressed sound (MP3): its length in whole seconds (the fraction dropped) times 100. Shows are
// timed in the authoring tool with exactly that length, so a 2.7 s sound is shown for 2 s and one
// shorter than a second for none. `seconds` is the decoded length when it is already known; otherwise
// the bytes are decoded to measure it. Null when they cannot be decoded.
std::optional<uint32_t> CompressedLengthHundredths(double seconds);
std::optional<uint32_t> CompressedLengthHundredths(std::span<const uint8_t> bytes);

}  // namespace gk
