// glimmerkit-tool play: a show in a window (or full screen) until it is closed or Escape is pressed.
#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "params/Random.h"
#include "platform/audio/LiveAudioDevice.h"
#include "platform/gfx/Device.h"
#include "platform/resources/DocumentSource.h"
#include "platform/resources/ResourceLookup.h"
#include "platform/settings/SettingsStore.h"
#include "player/FramePacer.h"
#include "player/ScenePlayer.h"
#include "scene/SceneDocument.h"
#include "sound/ShowAudio.h"

namespace gk::tool {

namespace {

// Printed to stdout for --help and to stderr after a bad argument or a wrong choice of source.
const char kPlayUsage[] =
    "usage: glimmerkit-tool play FILE|--demo [--fullscreen] [--fps N]\n"
    "\n"
    "Plays a show in a 1280x720 window, or full screen, until the window is closed or Escape is\n"
    "pressed. FILE is a show document, a packed saver executable or a Windows .scr.\n"
    "--fps N paces the frames at N per second (1 to 240), on the display's refresh where it has one;\n"
    "without it (or with 0) every frame follows a short fixed pause.\n";

// Runtime failures exit with 1; bad command lines return 2 directly.
int Fail(const std::string& what) {
  std::fprintf(stderr, "glimmerkit-tool play: %s\n", what.c_str());
  return 1;
}

}  // namespace

int Play(int argc, char** argv) {
  std::string file;
  bool demo = false, fullscreen = false;
  uint32_t framesPerSecond = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kPlayUsage, stdout);
      return 0;
    }
    if (a == "--fps") {
      // A missing value becomes the empty string, which the check below rejects.
      const char* value = i + 1 < argc ? argv[++i] : "";
      char* end = nullptr;
      errno = 0;
      const unsigned long n = std::strtoul(value, &end, 10);
      // strtoul would accept a sign and wrap "-5" to a huge value, so a leading sign is refused
      // outright; empty input, trailing characters, out-of-range errno and values above the
      // pacer's maximum are also refused, while 0 is accepted and means unpaced.
      if (!*value || *end || errno || value[0] == '-' || value[0] == '+' ||
          n > FramePacer::kMaxFramesPerSecond) {
        std::fputs(
            "glimmerkit-tool play: --fps needs a number of frames per second from 1 to 240 (0: unpaced)\n",
            stderr);
        return 2;
      }
      framesPerSecond = static_cast<uint32_t>(n);
    } else if (a == "--demo")
      demo = true;
    else if (a == "--fullscreen")
      fullscreen = true;
    else if (!a.empty() && a[0] != '-' && file.empty())
      file = a;
    else {
      std::fprintf(stderr, "glimmerkit-tool play: unexpected argument %s\n", a.c_str());
      std::fputs(kPlayUsage, stderr);
      return 2;
    }
  }
  // Exactly one source is required: both --demo and a file, or neither, is a usage error.
  if (demo == !file.empty()) {
    std::fputs(kPlayUsage, stderr);
    return 2;
  }

  std::vector<uint8_t> show;
  if (demo) {
    // The demo show is the "DDS" 107 resource carried inside this program itself.
    auto bytes = resources::FindExecutableResource("DDS", 107);
    if (!bytes) return Fail("this program carries no demo show");
    show = std::move(*bytes);
  } else {
    auto source = resources::ReadDocument(file);
    if (!source) return Fail(source.Error());
    show = std::move(source->bytes);
  }

  try {
    // The parsed result is discarded; the player reads the show again through its own callback.
    LoadSceneDocument(show);  // an unreadable show is reported before a window opens
  } catch (const std::exception& e) {
    return Fail((file.empty() ? std::string("demo") : file) + ": " + kErrMediaLoad + " " + e.what());
  }

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(std::string("no display: ") + SDL_GetError());
  // An OpenGL 3.3 core context is requested before the window is created, because the attributes
  // apply to windows made afterwards.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  uint32_t flags = SDL_WINDOW_OPENGL | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Window* window =
      SDL_CreateWindow("Glimmerkit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720, flags);
  if (!window) {
    const std::string reason = SDL_GetError();
    SDL_Quit();
    return Fail("cannot open a window: " + reason);
  }
  // result is declared outside the block, so the device, audio and player inside it are destroyed
  // before the window is destroyed and SDL quits.
  int result = 0;
  {
    gfx::PresentParameters params;  // 0 x 0: the window's drawable size
    params.presentationInterval = 1;
    std::string error;
    auto device = gfx::Device::CreateForWindow(window, params, &error);
    if (!device) {
      result = Fail("no rendering device: " + error);
    } else {
      // A fixed seed makes every run start the generator from the same state.
      SeedRandom(1);
      // Music and sounds play at the saver's volume settings; without an audio device the show is silent.
      SettingsStore store(SettingsStore::DefaultPath());
      LiveAudioDevice audioDevice;
      ShowAudio audio(&audioDevice, [&store] { return ReadMusicSettings(store); });
      // The callback captures show by reference and returns a copy each time it is called; show
      // lives outside the block, so it outlives the player.
      ScenePlayer player([&show] { return show; });
      player.SetAudio(&audio);
      SceneUnit& unit = player.AddDisplay(*device);
      // Frame time is milliseconds since this point turned into seconds; for example 1500 ms after
      // the start renders at 1.5.
      const uint64_t startTicks = SDL_GetTicks64();
      FramePacer pacer(framesPerSecond);
      for (bool running = true; running;) {
        SDL_Event event;
        // Every pending event is drained before each frame; either a window close or Escape ends
        // the loop.
        while (SDL_PollEvent(&event)) {
          if (event.type == SDL_QUIT) running = false;
          if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) running = false;
        }
        // Media events are pumped once more even on the pass that stops the loop.
        audio.PumpMediaEvents();
        if (!running) break;
        if (pacer.Paced()) {
          // The pacer is given the current time in seconds from the high-resolution counter and
          // returns how long to sleep before this frame.
          const double wait = pacer.WaitBefore(static_cast<double>(SDL_GetPerformanceCounter()) /
                                               static_cast<double>(SDL_GetPerformanceFrequency()));
          if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
        player.RenderFrame(static_cast<float>(SDL_GetTicks64() - startTicks) / 1000.0f);
        (void)device->Present();  // a GL window device is never lost (tests alone simulate loss)
        // A failing display unit ends playback and its error becomes the exit result.
        if (unit.Failed()) {
          result = Fail((file.empty() ? std::string("demo") : file) + ": " + unit.Error());
          break;
        }
        // Without pacing, each frame is followed by a fixed 10 ms delay.
        if (!pacer.Paced()) SDL_Delay(10);
      }
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return result;
}

}  // namespace gk::tool
