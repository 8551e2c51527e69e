#pragma once
// The sound track of a headless render: the show is stepped through the same frames as the picture
// (loading picture and document load included), its music and sound objects are mixed offline, and
// the stretch of the kept frames is written as a 16-bit stereo WAV file. No audio device is used.
//
// The pass is the show's own: the same document, size, picture position and random seed as the
// picture render give the same slides, timelines and sounds at the same times. A render that draws
// its frames can instead keep a SoundTrack (sound/SoundTrack.h) beside its own loop.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "sound/SoundLevels.h"

namespace gk::tool {

struct AudioRenderOptions {
  // Every time the show is stepped through, in order, from the loading picture's frame on.
  std::vector<double> frameTimes;
  // The track covers [trackStart, trackEnd): the first kept frame's time to the end of the last one.
  double trackStart = 0;
  double trackEnd = 0;
  uint32_t width = 1280;
  uint32_t height = 720;
  int32_t picturePosition = 2;
  uint32_t randomSeed = 1;
  MusicSettings settings;  // full volume, not muted
};

// The frames of `glimmerkit-tool render`: i / fps while before `start` (stepped, not drawn), then
// `frames` frames at start + i / fps; trackStart = start, trackEnd = start + frames / fps.
AudioRenderOptions RenderFrameTimes(double start, double fps, long frames);

// Mixes the track of the show in `showBytes` and writes it to `wavPath`. False with a reason when the
// show cannot be loaded, no headless device can be made or the file cannot be written; a show without
// any sound gives a silent track.
bool RenderAudio(std::span<const uint8_t> showBytes, const AudioRenderOptions& options,
                 const std::filesystem::path& wavPath, std::string* error = nullptr);

}  // namespace gk::tool
