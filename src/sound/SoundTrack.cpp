/*
 * Mixes a show's sound offline. The ShowAudio is built on the offline device, which the member
 * order constructs first, and the settings are captured once, so the run keeps them.
 */
#include "sound/SoundTrack.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/audio/WavWriter.h"

namespace gk {

SoundTrack::SoundTrack(MusicSettings settings, int sampleRate)
    : device_(sampleRate), audio_(&device_, [settings] { return settings; }) {}

void SoundTrack::StartShow(const QX_SlideShow_Light& show) {
  if (started_) return;
  started_ = true;
  audio_.StartShow(show);
}

void SoundTrack::AdvanceTo(double seconds) {
  device_.AdvanceTo(seconds);
  audio_.PumpMediaEvents();
}

bool SoundTrack::Write(const std::filesystem::path& path, double from, double to, std::string* error) {
  if (std::isfinite(to)) AdvanceTo(to);
  const std::vector<int16_t>& pcm = device_.Pcm();
  const size_t frames = pcm.size() / 2;
  auto frameAt = [&](double seconds) -> size_t {
    if (!(seconds > 0)) return 0;
    // At 44100 Hz, from 1.0 to 2.5 gives frames 44100 to 110250; NaN, zero or negative times give
    // 0, and times past the end, infinity included, give the mixed end.
    const double f = std::round(seconds * device_.SampleRate());
    return f >= static_cast<double>(frames) ? frames : static_cast<size_t>(f);
  };
  const size_t first = frameAt(from);
  const size_t last = std::max(first, frameAt(to));
  std::span<const int16_t> part(pcm.data() + first * 2, (last - first) * 2);
  return WriteWavFile(path, part, 2, device_.SampleRate(), error);
}

}  // namespace gk
