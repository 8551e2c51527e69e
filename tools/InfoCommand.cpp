// glimmerkit-tool info FILE: what a show holds, its slides with their timing and scene, every object,
// the music files and the resource table.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Commands.h"
#include "DemoShow.h"
#include "document/DocumentError.h"
#include "params/QX_ABObj_Constructor.h"
#include "platform/resources/DocumentSource.h"
#include "scene/PictureLink.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneDocument.h"

namespace gk::tool {

namespace {

// Module names and the empty name are shown with "#stamp", the empty one as "(executable)"; every
// other name uses "@stamp". For example an empty name with stamp 5 prints "(executable) #5".
std::string Key(const ResourceKey& key) {
  if (QX_DocResManager::IsModuleName(key.name) || key.name.empty())
    return (key.name.empty() ? std::string("(executable)") : ToUtf8(key.name)) + " #" +
           std::to_string(key.stamp);
  return ToUtf8(key.name) + " @" + std::to_string(key.stamp);
}

// Total payload size of a record list, the sum of each record's data size; 0 for an empty list.
size_t Bytes(const QX_DocResManager::RecordList& records) {
  size_t total = 0;
  for (const auto& r : records) total += r.data.size();
  return total;
}

// Empty slots are skipped but still counted, so a printed index always equals the object's
// position in the list.
void PrintObjects(const char* kind, const std::vector<std::unique_ptr<QX_ABObj_Constructor>>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& c = list[i];
    if (!c) continue;
    std::printf("    %s %zu: %s \"%s\" v%u\n", kind, i, ToUtf8(c->ClassName()).c_str(),
                ToUtf8(c->name).c_str(), c->recordVersion);
  }
}

// Dereferences doc.slideshow and doc.resources without checking, so both must be set by the
// loader.
void Print(const std::string& path, const resources::DocumentSource& source, const SceneDocument& doc) {
  std::printf("%s: %s, %zu bytes\n", path.c_str(),
              std::string(resources::DescribeOrigin(source.origin)).c_str(), source.bytes.size());
  std::printf("header: \"%s\"\n", ToUtf8(doc.header).c_str());
  const auto& show = *doc.slideshow;
  std::printf("slides: %zu\n", show.slides.size());
  for (size_t i = 0; i < show.slides.size(); ++i) {
    const auto& s = *show.slides[i];
    std::printf("  slide %zu \"%s\" v%u: fade in %u s, show %u s, fade out %u s\n", i,
                ToUtf8(s.SlideName).c_str(), s.recordVersion, s.FadeIn, s.Show, s.FadeOut);
    // Slides without a scene print no scene line, only their objects and sounds.
    if (s.scene) {
      const auto& c = s.scene->Camera;
      // A link to a picture the show does not carry draws the slide black.
      const bool missing = !PictureLinkResolves(*doc.resources, s.scene->Picture);
      // Zoom is printed as a percentage and Speed as a raw number.
      std::printf("    scene %s v%u, picture %s%s, camera %s (zoom %u %%, speed %u)\n",
                  ToUtf8(s.scene->ClassName()).c_str(), s.scene->recordVersion, Key(s.scene->Picture).c_str(),
                  missing ? " (missing: not in the show)" : "", c.Enabled ? "on" : "off", c.Zoom, c.Speed);
    }
    PrintObjects("object", s.visualConstructors);
    PrintObjects("sound", s.soundConstructors);
  }
  std::printf("audio files: %zu\n", show.audioFiles.size());
  for (size_t i = 0; i < show.audioFiles.size(); ++i) {
    const auto& a = *show.audioFiles[i];
    std::printf("  audio %zu \"%s\": %s, %zu bytes\n", i, ToUtf8(a.DisplayName).c_str(),
                ToUtf8(a.EmbeddedFile.name).c_str(), a.EmbeddedFile.data.size());
  }
  const auto& res = *doc.resources;
  std::printf("resources: %s v%u\n", ToUtf8(res.ClassName()).c_str(), res.recordVersion);
  // Four kinds of resource entries are listed in turn, each in the order the table returns them.
  for (const auto& e : res.ImageRecords())
    std::printf("  image %s: %zu record(s), %zu bytes\n", Key(e.key).c_str(), e.records.size(),
                Bytes(e.records));
  for (const auto& e : res.FrameTimeLists())
    std::printf("  frame times %s: %zu\n", Key(e.key).c_str(), e.times.size());
  for (const auto& e : res.OtherData())
    std::printf("  data %s: %zu record(s), %zu bytes\n", Key(e.key).c_str(), e.records.size(),
                Bytes(e.records));
  for (const auto& g : res.GuidImages())
    std::printf("  guid image %s \"%s\": %zu bytes\n", ToUtf8(GuidToString(g.guid)).c_str(),
                ToUtf8(g.name).c_str(), g.image.data.size());
  // Dropped GUID images are already strings and are printed as they are.
  for (const auto& d : res.DroppedGuidImages()) std::printf("  guid image dropped: %s\n", d.c_str());
  // Bytes after the resource table are only measured and located, never parsed.
  if (!doc.trailing.empty())
    std::printf("after the resource table: %zu bytes at offset %zu (not read)\n", doc.trailing.size(),
                doc.trailingOffset);
}

}  // namespace

// Help is recognised only when it is the sole argument; any other count of arguments is a usage
// error with exit code 2.
int Info(int argc, char** argv) {
  if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
    std::printf(
        "usage: glimmerkit-tool info FILE|--demo\n\n"
        "Lists the slides of a show (timing, scene, objects), its music files and its resources.\n"
        "FILE is a show document, a packed saver executable or a Windows .scr; --demo the built-in\n"
        "demo show.\n");
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: glimmerkit-tool info FILE|--demo\n");
    return 2;
  }
  // The demo label "demo" stands in for a path in every message and in the printed header line.
  const bool demo = IsDemoArgument(argv[0]);
  const std::string path = demo ? "demo" : argv[0];
  auto source = demo ? ReadDemoDocument() : resources::ReadDocument(path);
  if (!source) {
    std::fprintf(stderr, "glimmerkit-tool info: %s\n", source.Error().c_str());
    return 1;
  }
  // Loading and printing share one handler, so a parse error from either step is reported with the
  // path and exits with 1.
  try {
    SceneDocument doc = LoadSceneDocument(source->bytes);
    Print(path, *source, doc);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimmerkit-tool info: %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  return 0;
}

}  // namespace gk::tool
