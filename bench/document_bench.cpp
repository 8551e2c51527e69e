// Reading a large show document: 400 slides of every scene and slide class, each slide carrying three
// objects (every constructor class in turn; a second document has one of every class on every slide),
// and about 45 MB of resource bytes (a picture per slide, effect data, GUID masks, an embedded music
// file). Pictures are not decoded: this is the document's own parsing, which the player does once
// before any picture is touched.
//
// Reported per run: parse throughput (bytes of document per second); the highest heap the parse itself
// takes (`parse peak/doc`, in document sizes), and with the document's own bytes counted in
// (`peak/doc`); and what the loaded document keeps (`kept/doc`). Two plain copies of the same bytes are
// measured alongside as the memory-copy speeds to compare with: into a buffer that is reused, and into
// a fresh buffer (whose pages the system must first hand out).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "document/ClassRegistry.h"
#include "document/Guid.h"
#include "params/QX_ABObj_Constructor.h"
#include "scene/QX_2D_Light.h"
#include "scene/QX_AudioFile.h"
#include "scene/QX_SlideContainer.h"
#include "scene/SceneDocument.h"

// Heap accounting for the peak-memory figure: every allocation of this program goes through here.
namespace {
std::atomic<size_t> g_heapInUse{0};
std::atomic<size_t> g_heapPeak{0};

void* Allocate(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const size_t now = g_heapInUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_heapPeak.load();
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Release(void* p) {
  if (!p) return;
  g_heapInUse.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(size_t size) {
  return Allocate(size);
}
void* operator new[](size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, size_t) noexcept {
  Release(p);
}

namespace {

using namespace gk;

constexpr int kSlides = 400;
constexpr size_t kPictureBytes = 96 * 1024;

// Bytes that look like nothing in particular (the parser never looks inside them).
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

std::vector<uint8_t> LargeShow(int objectsPerSlide) {
  SceneDocument doc;
  doc.header = u"VNT v 4.0.0";
  doc.slideshow = std::make_shared<QX_SlideShow_Light>();
  doc.resources = std::make_shared<QX_DocResManager>();
  auto& res = *doc.resources;

  const auto& slideClasses = ClassRegistry<QX_SlideContainer>::Instance().All();
  const auto& sceneClasses = ClassRegistry<QX_2D_Light>::Instance().All();
  const auto& constructors = ClassRegistry<QX_ABObj_Constructor>::Instance().All();
  auto slideClass = slideClasses.begin();
  auto sceneClass = sceneClasses.begin();
  auto constructor = constructors.begin();
  for (int i = 0; i < kSlides; ++i) {
    auto slide = std::shared_ptr<QX_SlideContainer>(slideClass->second());
    auto scene = std::shared_ptr<QX_2D_Light>(sceneClass->second());
    if (++slideClass == slideClasses.end()) slideClass = slideClasses.begin();
    if (++sceneClass == sceneClasses.end()) sceneClass = sceneClasses.begin();
    const qx_string path = FromUtf8("C:\\pictures\\slide" + std::to_string(i) + ".jpg");
    slide->SlideName = FromUtf8("Slide " + std::to_string(i));
    scene->Picture = {path, 1700000000 + i};
    slide->scene = scene;
    for (int k = 0; k < objectsPerSlide; ++k) {
      const auto& [name, factory] = *constructor;
      if (++constructor == constructors.end()) constructor = constructors.begin();
      const bool sound = name.find(u"MP3") != qx_string::npos || name.find(u"WAV") != qx_string::npos;
      (sound ? slide->soundConstructors : slide->visualConstructors).push_back(factory());
    }
    doc.slideshow->slides.push_back(slide);

    ResourceRecord picture;
    picture.path = path;
    picture.data = Noise(kPictureBytes, static_cast<uint32_t>(i));
    res.ImageRecords().push_back({scene->Picture, {picture}});
  }
  for (int i = 0; i < 16; ++i) {
    ResourceRecord effect;
    effect.id = 100 + i;
    effect.module = u"common_res.dll";
    effect.data = Noise(32 * 1024, 1000 + i);
    res.OtherData().push_back({{u"common_res.dll", 100 + i}, {effect}});
    QX_DocResManager::GuidImage mask;
    mask.guid = *ParseGuid(u"{B9448484-3BF8-4F41-BE94-608D2B0EFB" + FromUtf8(std::to_string(10 + i)) + u"}");
    mask.name = u"mask";
    mask.image.data = Noise(64 * 1024, 2000 + i);
    res.GuidImages().push_back(std::move(mask));
  }
  auto audio = std::make_shared<QX_AudioFile>();
  audio->DisplayName = u"Tune";
  audio->EmbeddedFile.name = u"C:\\music\\tune.mp3";
  audio->EmbeddedFile.data = Noise(4 * 1024 * 1024, 3000);
  doc.slideshow->audioFiles.push_back(audio);
  return WriteSceneDocument(doc);
}

// Three objects per slide, as a busy show has; or one of every constructor class on every slide.
constexpr int kObjectsPerSlide = 3;
constexpr int kEveryClass = -1;

const std::vector<uint8_t>& Document(int objectsPerSlide = kObjectsPerSlide) {
  static std::map<int, std::vector<uint8_t>> documents;
  auto& bytes = documents[objectsPerSlide];
  if (bytes.empty()) {
    const int count = objectsPerSlide == kEveryClass
                          ? static_cast<int>(ClassRegistry<QX_ABObj_Constructor>::Instance().All().size())
                          : objectsPerSlide;
    bytes = LargeShow(count);
  }
  return bytes;
}

void BM_LoadLargeDocument(benchmark::State& state) {
  const auto& bytes = Document(static_cast<int>(state.range(0)));
  double worstPeak = 0, retained = 0;
  for (auto _ : state) {
    const size_t before = g_heapInUse.load();
    g_heapPeak.store(before);
    {
      SceneDocument doc = LoadSceneDocument(bytes);
      benchmark::DoNotOptimize(doc.slideshow.get());
      state.PauseTiming();  // freeing the document is not part of the parse
      retained = static_cast<double>(g_heapInUse.load() - before) / bytes.size();
    }
    // The parse's own allocations; the document's bytes (already on the heap) live the whole time.
    const double peak = static_cast<double>(g_heapPeak.load() - before) / bytes.size();
    if (peak > worstPeak) worstPeak = peak;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["document MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["slides"] = kSlides;
  state.SetLabel(state.range(0) == kEveryClass ? "every class on every slide" : "3 objects per slide");
  state.counters["parse peak/doc"] = worstPeak;
  state.counters["peak/doc"] = worstPeak + 1;
  state.counters["kept/doc"] = retained;
}
BENCHMARK(BM_LoadLargeDocument)
    ->Arg(kObjectsPerSlide)
    ->Arg(kEveryClass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The memory-copy speeds on this machine: the same bytes copied into a reused and into a fresh buffer.
void BM_CopyDocumentBytes(benchmark::State& state) {
  const auto& bytes = Document();
  std::vector<uint8_t> reused(bytes.size());
  const bool fresh = state.range(0) != 0;
  for (auto _ : state) {
    if (fresh) {
      std::vector<uint8_t> copy(bytes.begin(), bytes.end());
      benchmark::DoNotOptimize(copy.data());
    } else {
      std::memcpy(reused.data(), bytes.data(), bytes.size());
      benchmark::DoNotOptimize(reused.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetLabel(fresh ? "fresh buffer" : "reused buffer");
}
BENCHMARK(BM_CopyDocumentBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
