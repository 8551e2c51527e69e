#include "platform/gfx/TextureLoader.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <algorithm>
#include <utility>

#include "platform/image/Image.h"
#include "platform/image/PictureLimits.h"

namespace gk::gfx {
namespace {

std::mutex handlerMutex;
PictureProblemHandler problemHandler;

HResult Refuse(const std::string& why, std::string* reason) {
  if (reason) *reason = why;
  PictureProblemHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = problemHandler;
  }
  if (handler)
    handler(why);
  else
    std::fprintf(stderr, "%s: picture not shown: %s\n", program_invocation_short_name, why.c_str());
  return D3DERR_INVALIDCALL;
}

HResult FromImage(Device& device, const image::Image& image, uint32_t levels, TexturePtr* texture, ImageInfo* info,
                  std::string* reason) {
  TexturePtr result;
  HResult hr = device.CreateTexture(image.width, image.height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &result);
  if (Failed(hr) || !result)
    return Refuse("the rendering device cannot make a " + std::to_string(image.width) + " x " +
                      std::to_string(image.height) + " texture",
                  reason);
  LockedRect locked;
  hr = result->LockRect(0, &locked, nullptr, 0);
  if (Failed(hr)) return Refuse("the rendering device cannot fill the texture", reason);
  // RGBA bytes to A8R8G8B8 words (bytes B, G, R, A).
  auto* out = static_cast<uint8_t*>(locked.bits);
  const uint8_t* in = image.rgba.data();
  const size_t texels = size_t(image.width) * image.height;
  for (size_t i = 0; i < texels; ++i, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
  result->UnlockRect(0);
  if (info) *info = {image.width, image.height};
  *texture = std::move(result);
  return D3D_OK;
}

// One picture to decode. Whoever claims it first (a worker, or the thread that needs the texels) runs it.
class DecodeJob : public PendingTexels {
 public:
  DecodeJob(std::span<const uint8_t> bytes, uint32_t width, uint32_t height)
      : bytes(bytes.begin(), bytes.end()), width(width), height(height) {}

  bool Claim() {
    std::lock_guard lock(mutex);
    if (state != State::Queued) return false;
    state = State::Running;
    return true;
  }

  void Run() {
    std::string why;
    std::vector<uint8_t> result;
    if (auto image = image::Decode(bytes, &why)) {
      if (image->width == width && image->height == height) {
        // RGBA bytes to A8R8G8B8 words (bytes B, G, R, A), in place.
        result = std::move(image->rgba);
        for (size_t i = 0; i + 3 < result.size(); i += 4) std::swap(result[i], result[i + 2]);
      } else {
        why = "the picture's pixels do not have the size its header gives";
      }
    }
    std::lock_guard lock(mutex);
    bytes = {};
    texels = std::move(result);
    error = texels.empty() ? (why.empty() ? std::string("the picture could not be decoded") : why) : std::string();
    state = State::Done;
    done.notify_all();
  }

  bool Ready() const override {
    std::lock_guard lock(mutex);
    return state == State::Done;
  }

  std::vector<uint8_t> Take() override {
    if (Claim()) Run();
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return state == State::Done; });
    if (!error.empty()) {
      const std::string why = std::exchange(error, std::string());
      lock.unlock();
      Refuse(why, nullptr);
      return {};
    }
    return std::move(texels);
  }

 private:
  enum class State { Queued, Running, Done };
  mutable std::mutex mutex;
  std::condition_variable done;
  State state = State::Queued;
  std::vector<uint8_t> bytes;
  uint32_t width, height;
  std::vector<uint8_t> texels;
  std::string error;
};

}  // namespace

struct TextureDecodeQueue::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::weak_ptr<DecodeJob>> jobs;
  bool stop = false;
  std::vector<std::thread> workers;

  // A job whose texture is gone, or that its texture's thread took on itself, is passed over.
  bool RunNext() {
    for (;;) {
      std::shared_ptr<DecodeJob> job;
      {
        std::lock_guard lock(mutex);
        if (jobs.empty()) return false;
        job = jobs.front().lock();
        jobs.pop_front();
      }
      if (job && job->Claim()) {
        job->Run();
        return true;
      }
    }
  }

  void Work() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stop || !jobs.empty(); });
        if (stop) return;
      }
      RunNext();
    }
  }
};

TextureDecodeQueue::TextureDecodeQueue(unsigned threads) : shared(std::make_shared<Shared>()) {
  for (unsigned i = 0; i < threads; ++i) shared->workers.emplace_back([s = shared.get()] { s->Work(); });
}

bool TextureDecodeQueue::RunNext() { return shared->RunNext(); }

TextureDecodeQueue::~TextureDecodeQueue() {
  {
    std::lock_guard lock(shared->mutex);
    shared->stop = true;
  }
  shared->wake.notify_all();
  for (auto& worker : shared->workers) worker.join();
}

std::shared_ptr<PendingTexels> TextureDecodeQueue::Submit(std::span<const uint8_t> bytes, uint32_t width,
                                                          uint32_t height) {
  auto job = std::make_shared<DecodeJob>(bytes, width, height);
  {
    std::lock_guard lock(shared->mutex);
    shared->jobs.push_back(job);
  }
  shared->wake.notify_one();
  return job;
}

HResult CreateTextureFromFileInMemoryLater(Device& device, std::span<const uint8_t> bytes, TextureDecodeQueue& queue,
                                           TexturePtr* texture, ImageInfo* info) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  uint32_t width = 0, height = 0;
  if (!image::ReadSize(bytes, &width, &height) || !image::CheckPictureSize(width, height, nullptr))
    return CreateTextureFromFileInMemory(device, bytes, 1, texture, info);
  HResult hr = device.CreatePendingTexture(width, height, queue.Submit(bytes, width, height), texture);
  if (Failed(hr) || !*texture) {
    texture->reset();
    return Refuse("the rendering device cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                      " texture",
                  nullptr);
  }
  if (info) *info = {width, height};
  return D3D_OK;
}

HResult CreateTextureFromFileInMemory(Device& device, std::span<const uint8_t> bytes, uint32_t levels,
                                      TexturePtr* texture, ImageInfo* info, std::string* reason) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  std::string why;
  auto image = image::Decode(bytes, &why);
  if (!image) return Refuse(why, reason);
  return FromImage(device, *image, levels, texture, info, reason);
}

HResult CreateTextureFromFile(Device& device, const std::string& path, uint32_t levels, TexturePtr* texture,
                              ImageInfo* info, std::string* reason) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  std::string why;
  auto image = image::Load(path, &why);
  if (!image) return Refuse(why, reason);
  return FromImage(device, *image, levels, texture, info, reason);
}

void SetPictureProblemHandler(PictureProblemHandler handler) {
  std::lock_guard lock(handlerMutex);
  problemHandler = std::move(handler);
}

}  // namespace gk::gfx
