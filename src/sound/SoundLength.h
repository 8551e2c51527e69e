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

// A compressed sound (MP3): its decoded length rounded to the nearest hundredth, so that a timeline
// shows it for as long as it lasts (whole seconds would cut off the rest, and all of a sound shorter
// than a second). `seconds` is the decoded length when it is already known; otherwise the bytes are
// decoded to measure it. Null when they cannot be decoded.
std::optional<uint32_t> CompressedLengthHundredths(double seconds);
std::optional<uint32_t> CompressedLengthHundredths(std::span<const uint8_t> bytes);

}  // namespace gk
