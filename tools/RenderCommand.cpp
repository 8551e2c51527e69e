// glimmerkit-tool render: a show drawn headless, frame by frame, exactly as the saver draws it on one
// display (loading picture and document load included), to PNG files or a video through ffmpeg.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "RenderAudio.h"
#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "platform/resources/DocumentSource.h"
#include "platform/resources/ResourceLookup.h"
#include "player/ScenePlayer.h"
#include "scene/SceneDocument.h"
#include "scene/SceneLayout.h"

// The parent's environment, handed to the spawned ffmpeg.
extern char** environ;

namespace gk::tool {

namespace {

// Printed to stdout for --help and to stderr after a usage error.
const char kRenderUsage[] =
    "usage: glimmerkit-tool render FILE|--demo --out PATH [options]\n"
    "\n"
    "Draws a show headless, as the saver draws it on one display: frame 0 is the loading picture,\n"
    "frame 1 the document load, then the slides. Frame i is the show at time START + i / FPS.\n"
    "\n"
    "  FILE                      a show document, a packed saver executable or a Windows .scr\n"
    "  --demo                    the built-in demo show\n"
    "  --out PATH                a folder (numbered PNG frames), a .png file (the last frame) or a\n"
    "                            .mp4 / .webm video (needs ffmpeg)\n"
    "  --size WxH                frame size in pixels (default 1280x720)\n"
    "  --fps F                   frames per second (default 30)\n"
    "  --frames N                number of frames (default: 1 for a .png, else 10 seconds)\n"
    "  --seconds S               length in seconds instead of a frame count\n"
    "  --start T                 first frame at time T seconds; the frames before it are stepped\n"
    "                            through (loading included) but not drawn\n"
    "  --picture-position MODE   stretch, fit or fill (default fill)\n"
    "  --audio FILE.wav          also write the show's sound track (music and sounds) for the rendered\n"
    "                            frames, mixed offline; a video render takes this track\n";

// The parsed command line; frames and seconds stay empty unless given, and Render picks the frame
// count from them.
struct Options {
  std::string file;
  bool demo = false;
  std::string out;
  uint32_t width = 1280, height = 720;
  double fps = 30;
  std::optional<long> frames;
  std::optional<double> seconds;
  double start = 0;
  PicturePosition mode = kPictureFill;
  std::string audio;
};

// Accepts only a whole string that strtod reads to a finite number: "2.5" passes, while "2.5s",
// "", "inf" and out-of-range values fail.
bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return errno == 0 && end != text && *end == 0 && std::isfinite(value);
}

// Case-sensitive, and a bare ".wav" with no name before it is refused.
bool EndsWithWav(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
}

// 0 on success, else the exit code (the reason is printed).
int Parse(const char* command, int argc, char** argv, Options& o, bool needOut) {
  // Every usage error prints its reason with the command name and yields exit code 2.
  auto bad = [command](const std::string& what) {
    std::fprintf(stderr, "glimmerkit-tool %s: %s\n", command, what.c_str());
    return 2;
  };
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument as the option's value by moving i past it, or gives null when the
    // option is the last argument.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      return argv[++i];
    };
    if (a == "--demo") {
      o.demo = true;
    } else if (a == "--out" || a == "-o") {
      const char* v = value("--out");
      if (!v) return bad("--out needs a path");
      o.out = v;
    } else if (a == "--size") {
      const char* v = value("--size");
      unsigned w = 0, h = 0;
      char tail = 0;
      // The trailing %c makes sscanf return 3 when anything follows the height, so only exactly
      // two fields pass: "1280x720" is accepted, "1280x720p" is not.
      if (!v || std::sscanf(v, "%ux%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 || w > 16384 || h > 16384)
        return bad("--size wants WIDTHxHEIGHT, e.g. 1280x720");
      o.width = w;
      o.height = h;
    } else if (a == "--fps" || a == "--frames" || a == "--seconds" || a == "--start") {
      // These four options share one numeric parse; each then checks its own range.
      const char* v = value(a.c_str());
      double n = 0;
      if (!v || !ParseNumber(v, n)) return bad(a + " needs a number");
      if (a == "--fps") {
        if (n <= 0 || n > 1000) return bad("--fps must be above 0 and at most 1000");
        o.fps = n;
      } else if (a == "--frames") {
        // The number is read as a double, so "30" passes while "30.5" or "0" is refused before the
        // cast to long.
        if (n < 1 || n != std::floor(n) || n > 10000000) return bad("--frames must be a whole number from 1");
        o.frames = static_cast<long>(n);
      } else if (a == "--seconds") {
        if (n <= 0 || n > 1e6) return bad("--seconds must be above 0");
        o.seconds = n;
      } else {
        if (n < 0 || n > 1e7) return bad("--start must be 0 or more");
        o.start = n;
      }
    } else if (a == "--audio") {
      const char* v = value("--audio");
      if (!v || !EndsWithWav(v)) return bad("--audio needs a .wav file");
      o.audio = v;
    } else if (a == "--picture-position") {
      const char* v = value("--picture-position");
      // A missing value becomes the empty string and falls through to the error below.
      std::string m = v ? v : "";
      if (m == "stretch")
        o.mode = kPictureStretch;
      else if (m == "fit")
        o.mode = kPictureFit;
      else if (m == "fill")
        o.mode = kPictureFill;
      else
        return bad("--picture-position is stretch, fit or fill");
    } else if (!a.empty() && a[0] == '-') {
      // Anything else starting with a dash is an unknown option; a lone "-" lands here too.
      return bad("unknown option " + a);
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      return bad("one show at a time");
    }
  }
  // Fails both when neither a file nor --demo is given and when both are.
  if (o.demo == !o.file.empty()) return bad("give a FILE or --demo");
  if (needOut && o.out.empty()) return bad("--out is missing");
  return 0;
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Only the end of s is lowered, so tail must be given in lower case; "OUT.MP4" matches ".mp4".
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

// A video encoder fed with raw RGBA frames on its standard input.
class VideoPipe {
 public:
  // Closing in the destructor ends the encoder's input and waits for it, so an early return still
  // reaps ffmpeg.
  ~VideoPipe() { Close(); }
  // false with the reason in `error`.
  bool Open(const Options& o, std::string& error) {
    // fds[0] becomes ffmpeg's standard input; fds[1] stays here for Write.
    int fds[2];
    if (pipe(fds) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", o.fps);
    // The first input is raw RGBA frames of the given size and rate read from standard input
    // ("-"); -y lets ffmpeg overwrite the output.
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f",     "rawvideo",     "-pix_fmt",  "rgba",  "-s",
                                     size,     "-r",           rate,        "-i",    "-"};
    const bool webm = EndsWith(o.out, ".webm");
    // The WAV is a second input; -shortest ends the output with the shorter of picture and sound.
    if (!o.audio.empty())
      args.insert(args.end(), {"-i", o.audio, "-c:a", webm ? "libopus" : "aac", "-shortest"});
    if (webm)
      args.insert(args.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32"});
    else
      args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "20"});
    // Output options come before the output path, which ffmpeg takes as the last argument.
    args.insert(args.end(), {"-pix_fmt", "yuv420p", o.out});
    std::vector<char*> argv;
    // posix_spawnp wants non-const char*, which std::string::data gives; args must outlive the
    // spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the read end is copied onto standard input and both original ends are closed,
    // so ffmpeg holds no write end that would keep its own input open.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the read end; once fd is closed, ffmpeg sees end of input.
    close(fds[0]);
    // posix_spawnp returns the error number rather than setting errno; ENOENT means ffmpeg is not
    // on the PATH.
    if (rc != 0) {
      close(fds[1]);
      pid = -1;
      error = rc == ENOENT ? "ffmpeg was not found on the PATH; it is needed to write .mp4 and .webm videos"
                           : std::string("cannot start ffmpeg: ") + std::strerror(rc);
      return false;
    }
    fd = fds[1];
    return true;
  }
  // Loops over partial writes and retries on EINTR; any other failure, such as EPIPE after ffmpeg
  // exits, returns false.
  bool Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // The encoder's exit status: true when it finished well.
  bool Close() {
    // The write end is closed before waiting so ffmpeg reads end of input and can finish the file;
    // waiting first would leave both processes blocked.
    if (fd >= 0) close(fd);
    fd = -1;
    // No encoder was started, or it was already reaped: false, which is also what a second Close
    // returns.
    if (pid <= 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    // Only a normal exit with status 0 counts as success; an encoder killed by a signal fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid = -1;
  int fd = -1;
};

// Gives the show's bytes from the program's own demo resource or from FILE, or nothing after
// printing why.
std::optional<std::vector<uint8_t>> ShowBytes(const char* command, const Options& o) {
  if (o.demo) {
    auto bytes = resources::FindExecutableResource("DDS", 107);
    if (!bytes) std::fprintf(stderr, "glimmerkit-tool %s: this program carries no demo show\n", command);
    return bytes;
  }
  auto source = resources::ReadDocument(o.file);
  if (!source) {
    std::fprintf(stderr, "glimmerkit-tool %s: %s\n", command, source.Error().c_str());
    return std::nullopt;
  }
  return std::move(source->bytes);
}

}  // namespace

// --help anywhere among the arguments wins before parsing, so it works even beside bad options.
int Render(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kRenderUsage, stdout);
      return 0;
    }
  Options o;
  if (int rc = Parse("render", argc, argv, o, true); rc != 0) {
    std::fputs(kRenderUsage, stderr);
    return rc;
  }
  // The output kind comes from the case-insensitive extension; any other path is treated as a
  // folder of numbered PNGs.
  const bool video = EndsWith(o.out, ".mp4") || EndsWith(o.out, ".webm");
  const bool single = EndsWith(o.out, ".png");
  // --frames wins over --seconds: 2.5 s at 30 fps gives 75 frames, and 0.01 s gives lround(0.3) =
  // 0, raised to 1; with neither, a .png gets 1 frame and anything else 10 seconds, 300 at 30 fps.
  long frames = o.frames    ? *o.frames
                : o.seconds ? std::max(1L, std::lround(*o.seconds * o.fps))
                : single    ? 1
                            : std::lround(10 * o.fps);

  auto bytes = ShowBytes("render", o);
  if (!bytes) return 1;
  try {
    // A show that cannot be read is reported before any frame, even when only the loading frame
    // would be kept.
    LoadSceneDocument(*bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimmerkit-tool render: %s: %s %s\n", o.demo ? "demo" : o.file.c_str(),
                 kErrMediaLoad, e.what());
    return 1;
  }
  // Success is judged by the folder existing afterwards, not by the error code, so an existing
  // folder passes.
  if (!video && !single) {
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (!std::filesystem::is_directory(o.out)) {
      std::fprintf(stderr, "glimmerkit-tool render: cannot make the folder %s\n", o.out.c_str());
      return 1;
    }
  }

  gfx::PresentParameters params;
  params.backBufferWidth = o.width;
  params.backBufferHeight = o.height;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  if (!device) {
    std::fprintf(stderr, "glimmerkit-tool render: no headless rendering device: %s\n", error.c_str());
    return 1;
  }

  // RenderAudio seeds the random source and plays the show itself, so the picture pass below must
  // seed again after it; its default seed of 1 matches that seed.
  if (!o.audio.empty()) {
    // The sound track is a pass of its own over the same frames, with no audio device.
    AudioRenderOptions audio = RenderFrameTimes(o.start, o.fps, frames);
    audio.width = o.width;
    audio.height = o.height;
    audio.picturePosition = o.mode;
    if (!RenderAudio(*bytes, audio, o.audio, &error)) {
      std::fprintf(stderr, "glimmerkit-tool render: cannot write the sound track %s: %s\n", o.audio.c_str(),
                   error.c_str());
      return 1;
    }
  }

  SeedRandom(1);  // the same show, size and frames always give the same pixels
  // The show bytes move into this vector, which the loader lambda returns by value on each call.
  std::vector<uint8_t> show = std::move(*bytes);
  ScenePlayer player([&show] { return show; }, o.mode);
  SceneUnit& unit = player.AddDisplay(*device);
  // True, after printing the unit's error, once the load has failed; checked after each rendered
  // frame.
  auto failed = [&]() {
    if (!unit.Failed()) return false;
    std::fprintf(stderr, "glimmerkit-tool render: %s: %s\n", o.demo ? "demo" : o.file.c_str(),
                 unit.Error().c_str());
    return true;
  };
  // Uses the same i / fps times as RenderFrameTimes, so the sound track and the pictures see the
  // same show steps.
  if (o.start > 0) {
    // Everything before the first kept frame happens as it would have: the loading picture, the
    // document load and every slide step, frame by frame, only without drawing the show.
    for (long i = 0; static_cast<double>(i) / o.fps < o.start; ++i) {
      const float t = static_cast<float>(static_cast<double>(i) / o.fps);
      if (!unit.Loaded()) {
        player.RenderFrame(t);
        if (failed()) return 1;
      } else {
        ShowScope scope(unit.Context());
        unit.Slideshow()->Advance(t);
      }
    }
    // If loading has not finished by the start time, frames at that time are rendered until the
    // document is loaded.
    while (!unit.Loaded()) {
      player.RenderFrame(static_cast<float>(o.start));
      if (failed()) return 1;
    }
  }

  VideoPipe pipe;
  if (video && !pipe.Open(o, error)) {
    std::fprintf(stderr, "glimmerkit-tool render: %s\n", error.c_str());
    return 1;
  }
  // With SIGPIPE ignored, a write to an exited ffmpeg fails with EPIPE and is reported instead of
  // ending the tool.
  signal(SIGPIPE, SIG_IGN);
  // Progress goes to stderr only for renders above 60 frames, about once a second and on the last
  // frame, rewriting one line with a carriage return.
  const bool progress = frames > 60;
  auto lastReport = std::chrono::steady_clock::now();
  gfx::Pixels last;
  for (long i = 0; i < frames; ++i) {
    // Frame i is at start + i / fps; with start 0 the first kept frames are the loading picture
    // and the document load.
    const float t = static_cast<float>(o.start + static_cast<double>(i) / o.fps);
    player.RenderFrame(t);
    (void)device->Present();  // a headless device is never lost
    if (failed()) return 1;
    gfx::Pixels px = device->ReadBackBuffer();
    // A display shows no alpha: the frame is written opaque, as it looks on screen (the back buffer's
    // alpha is whatever the blends left there).
    for (size_t a = 3; a < px.rgba.size(); a += 4) px.rgba[a] = 255;
    if (video) {
      if (!pipe.Write(px.rgba)) {
        std::fprintf(stderr, "\nglimmerkit-tool render: ffmpeg stopped taking frames\n");
        pipe.Close();
        return 1;
      }
    } else if (single) {
      // A .png output keeps only the last frame and writes it after the loop.
      last = std::move(px);
    } else {
      char name[32];
      // Names count from the first kept frame, zero-padded to six digits: frame_000000.png,
      // frame_000001.png and so on.
      std::snprintf(name, sizeof name, "frame_%06ld.png", i);
      const std::string path = (std::filesystem::path(o.out) / name).string();
      if (!image::WritePng(path, image::Image{px.width, px.height, std::move(px.rgba)})) {
        std::fprintf(stderr, "\nglimmerkit-tool render: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (progress && (now - lastReport > std::chrono::seconds(1) || i + 1 == frames)) {
      std::fprintf(stderr, "\rframe %ld of %ld (t = %.2f s)", i + 1, frames, t);
      lastReport = now;
    }
  }
  if (progress) std::fputc('\n', stderr);
  // last holds a frame here, since a .png render has at least one frame.
  if (single && !image::WritePng(o.out, image::Image{last.width, last.height, std::move(last.rgba)})) {
    std::fprintf(stderr, "glimmerkit-tool render: cannot write %s\n", o.out.c_str());
    return 1;
  }
  // Closing waits for ffmpeg; a non-zero exit means the video was not written.
  if (video && !pipe.Close()) {
    std::fprintf(stderr, "glimmerkit-tool render: ffmpeg could not write %s\n", o.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace gk::tool
