#include "platform/gfx/TextureLoader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/image/Image.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/JpegRowReader.h"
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

HResult FromImage(Device& device, const image::Image& image, uint32_t levels, TexturePtr* texture,
                  ImageInfo* info, std::string* reason) {
  TexturePtr result;
  HResult hr =
      device.CreateTexture(image.width, image.height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &result);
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

// A band of about this many bytes is decoded and uploaded at a time.
constexpr size_t kBandBytes = 512 * 1024;
// A worker stops decoding a picture while this many bytes of its rows wait to be uploaded: the drawing
// thread uploads them between frames, so a picture is never held whole beside its texture.
constexpr size_t kWaitingBytesLimit = 1024 * 1024;

// One picture to decode, a band of rows at a time. Whoever claims it first (a worker, or the thread that
// needs the texels) decodes it. JPEG pictures are read band by band; others are decoded whole and handed
// over as one band.
class DecodeJob : public PendingTexels {
 public:
  DecodeJob(std::span<const uint8_t> bytes, uint32_t width, uint32_t height)
      : bytes(bytes.begin(), bytes.end()), width(width), height(height) {}

  // For a worker. bounded: Run waits while kWaitingBytesLimit bytes of rows wait to be taken (until
  // Unbound).
  bool Claim(bool bounded) {
    std::lock_guard lock(mutex);
    if (state != State::Queued) return false;
    state = State::Worker;
    this->bounded = bounded;
    return true;
  }

  void Run() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return abandoned || !bounded || waitingBytes < kWaitingBytesLimit; });
        if (abandoned) {
          FinishLocked(std::string());
          return;
        }
      }
      TexelRows rows;
      std::string why;
      const Step step = MakeBand(&rows, &why);
      std::lock_guard lock(mutex);
      if (step == Step::Band) {
        if (abandoned) continue;
        waitingBytes += rows.bytes.size();
        ready.push_back(std::move(rows));
        changed.notify_all();
        continue;
      }
      FinishLocked(step == Step::Failed ? Reason(why) : std::string());
      return;
    }
  }

  // The queue is going away: the worker decodes the rest without waiting for anyone to take the rows.
  void Unbound() {
    std::lock_guard lock(mutex);
    bounded = false;
    changed.notify_all();
  }

  Next Take(bool wait, TexelRows* rows) override {
    std::unique_lock lock(mutex);
    for (;;) {
      if (!ready.empty()) {
        *rows = std::move(ready.front());
        ready.pop_front();
        waitingBytes -= rows->bytes.size();
        changed.notify_all();
        return Next::Rows;
      }
      if (state == State::Done) {
        if (error.empty()) return Next::End;
        const std::string why = std::exchange(error, std::string());
        lock.unlock();
        Refuse(why, nullptr);
        return Next::Failed;
      }
      if (state == State::Queued) {
        if (!wait) return Next::NotYet;
        state = State::Taker;
      }
      if (state == State::Taker) {
        // Decoded here, a band at a time, each uploaded before the next is made.
        lock.unlock();
        std::string why;
        const Step step = MakeBand(rows, &why);
        lock.lock();
        if (step == Step::Band) return Next::Rows;
        FinishLocked(step == Step::Failed ? Reason(why) : std::string());
        continue;
      }
      if (!wait) return Next::NotYet;
      changed.wait(lock);
    }
  }

  void Abandon() override {
    std::lock_guard lock(mutex);
    abandoned = true;
    ready.clear();
    waitingBytes = 0;
    changed.notify_all();
  }

 private:
  enum class State { Queued, Worker, Taker, Done };
  enum class Step { Band, Finished, Failed };

  // Decodes the next band. Only the thread that claimed the job calls it, without the lock.
  Step MakeBand(TexelRows* rows, std::string* why) {
    if (nextRow == 0 && !jpeg) {
      if (image::LooksLikeJpeg(bytes)) {
        jpeg = image::JpegRowReader::Open(bytes, why);
        if (!jpeg) return Step::Failed;
        if (jpeg->Width() != width || jpeg->Height() != height) return SizeMismatch(why);
      } else {
        return WholePicture(rows, why);
      }
    }
    if (!jpeg || nextRow >= height) return Step::Finished;
    const size_t rowBytes = size_t(width) * 4;
    const uint32_t band =
        std::min<uint32_t>(height - nextRow, std::max<uint32_t>(1, uint32_t(kBandBytes / rowBytes)));
    try {
      rows->bytes.resize(rowBytes * band);
    } catch (const std::bad_alloc&) {
      *why = "not enough memory for the picture's pixels";
      return Step::Failed;
    }
    const uint32_t read = jpeg->Read(rows->bytes.data(), band, why);
    if (read == 0) return Step::Failed;
    rows->bytes.resize(rowBytes * read);
    rows->firstRow = nextRow;
    rows->rowCount = read;
    nextRow += read;
    if (nextRow >= height) Release();
    return Step::Band;
  }

  Step WholePicture(TexelRows* rows, std::string* why) {
    auto image = image::Decode(bytes, why);
    Release();
    if (!image) return Step::Failed;
    if (image->width != width || image->height != height) return SizeMismatch(why);
    // RGBA bytes to A8R8G8B8 words (bytes B, G, R, A), in place.
    rows->bytes = std::move(image->rgba);
    for (size_t i = 0; i + 3 < rows->bytes.size(); i += 4) std::swap(rows->bytes[i], rows->bytes[i + 2]);
    rows->firstRow = 0;
    rows->rowCount = height;
    nextRow = height;
    return Step::Band;
  }

  static std::string Reason(const std::string& why) {
    return why.empty() ? std::string("the picture could not be decoded") : why;
  }

  Step SizeMismatch(std::string* why) {
    *why = "the picture's pixels do not have the size its header gives";
    return Step::Failed;
  }

  // The picture's bytes are not needed once its last row is decoded.
  void Release() {
    jpeg.reset();
    std::vector<uint8_t>().swap(bytes);
  }

  void FinishLocked(const std::string& why) {
    if (!why.empty()) {
      ready.clear();
      waitingBytes = 0;
    }
    error = why;  // empty: no failure
    state = State::Done;
    Release();
    changed.notify_all();
  }

  mutable std::mutex mutex;
  std::condition_variable changed;
  State state = State::Queued;
  bool bounded = false, abandoned = false;
  std::deque<TexelRows> ready;
  size_t waitingBytes = 0;
  std::string error;
  // Decoding, touched only by the thread that claimed the job.
  std::vector<uint8_t> bytes;
  uint32_t width, height;
  std::unique_ptr<image::JpegRowReader> jpeg;
  uint32_t nextRow = 0;
};

}  // namespace

struct TextureDecodeQueue::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::weak_ptr<DecodeJob>> jobs;
  std::vector<std::shared_ptr<DecodeJob>> running;
  bool stop = false;
  std::vector<std::thread> workers;

  // A job whose texture is gone, or that its texture's thread took on itself, is passed over.
  bool RunNext(bool bounded) {
    for (;;) {
      std::shared_ptr<DecodeJob> job;
      {
        std::lock_guard lock(mutex);
        if (jobs.empty()) return false;
        job = jobs.front().lock();
        jobs.pop_front();
        if (!job || !job->Claim(bounded && !stop)) continue;
        running.push_back(job);
      }
      job->Run();
      std::lock_guard lock(mutex);
      std::erase(running, job);
      return true;
    }
  }

  void Work() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stop || !jobs.empty(); });
        if (stop) return;
      }
      RunNext(true);
    }
  }
};

TextureDecodeQueue::TextureDecodeQueue(unsigned threads) : shared(std::make_shared<Shared>()) {
  for (unsigned i = 0; i < threads; ++i) shared->workers.emplace_back([s = shared.get()] { s->Work(); });
}

bool TextureDecodeQueue::RunNext() {
  return shared->RunNext(false);
}

TextureDecodeQueue::~TextureDecodeQueue() {
  {
    std::lock_guard lock(shared->mutex);
    shared->stop = true;
    for (const auto& job : shared->running) job->Unbound();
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

HResult CreateTextureFromFileInMemoryLater(Device& device, std::span<const uint8_t> bytes,
                                           TextureDecodeQueue& queue, TexturePtr* texture, ImageInfo* info) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  uint32_t width = 0, height = 0;
  if (!image::ReadSize(bytes, &width, &height) || !image::CheckPictureSize(width, height, nullptr))
    return CreateTextureFromFileInMemory(device, bytes, 1, texture, info);
  HResult hr = device.CreatePendingTexture(width, height, queue.Submit(bytes, width, height), texture);
  if (Failed(hr) || !*texture) {
    texture->reset();
    return Refuse("the rendering device cannot make a " + std::to_string(width) + " x " +
                      std::to_string(height) + " texture",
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

void ReportPictureProblem(const std::string& reason) {
  Refuse(reason, nullptr);
}

void SetPictureProblemHandler(PictureProblemHandler handler) {
  std::lock_guard lock(handlerMutex);
  problemHandler = std::move(handler);
}

}  // namespace gk::gfx
