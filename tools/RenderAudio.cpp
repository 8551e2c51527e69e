/*
 * Gives the show times of a render and mixes its sound track over them. RenderFrameTimes turns a
 * start, rate and count into frame times and a track span; RenderAudio plays the show headless
 * through those times, advancing a SoundTrack to each one before the show, and writes the span as
 * a WAV file.
 */
#include "RenderAudio.h"

#include <cmath>

#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "player/ScenePlayer.h"
#include "sound/SoundTrack.h"

namespace gk::tool {

AudioRenderOptions RenderFrameTimes(double start, double fps, long frames) {
  AudioRenderOptions options;
  // A non-positive or NaN fps, or a negative count, gives no times and a zero span.
  if (!(fps > 0) || frames < 0) return options;
  // With start 1 and fps 30 this adds 0 to 29/30; i = 30 gives exactly 1, which the next loop adds
  // as its first time.
  for (long i = 0; static_cast<double>(i) / fps < start; ++i)
    options.frameTimes.push_back(static_cast<double>(i) / fps);
  for (long i = 0; i < frames; ++i) options.frameTimes.push_back(start + static_cast<double>(i) / fps);
  options.trackStart = start;
  options.trackEnd = start + static_cast<double>(frames) / fps;
  return options;
}

bool RenderAudio(std::span<const uint8_t> showBytes, const AudioRenderOptions& options,
                 const std::filesystem::path& wavPath, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  gfx::PresentParameters params;
  params.backBufferWidth = options.width;
  params.backBufferHeight = options.height;
  std::string reason;
  auto device = gfx::Device::CreateHeadless(params, &reason);
  if (!device) return fail("no headless rendering device: " + reason);

  SeedRandom(options.randomSeed);
  // Made before the document loads: the sound objects are prepared on its mixer.
  SoundTrack track(options.settings);
  std::vector<uint8_t> bytes(showBytes.begin(), showBytes.end());
  ScenePlayer player([&bytes] { return bytes; }, options.picturePosition);
  player.SetAudio(&track.Audio());
  SceneUnit& unit = player.AddDisplay(*device);
  for (double t : options.frameTimes) {
    track.AdvanceTo(t);
    const auto time = static_cast<float>(t);
    // Until the document has loaded, frames are rendered to drive the loading picture and the
    // load; after that the slideshow is only advanced, never drawn.
    if (!unit.Loaded()) {
      player.RenderFrame(time);
      if (unit.Failed()) return fail(unit.Error());
      if (unit.Loaded() && unit.Slideshow()) track.StartShow(*unit.Slideshow());
    } else {
      ShowScope scope(unit.Context());
      unit.Slideshow()->Advance(time);
    }
  }
  if (!track.Write(wavPath, options.trackStart, options.trackEnd, &reason)) return fail(reason);
  return true;
}

}  // namespace gk::tool
