/*
 * Helpers shared by the authoring tests: folders under the test output, whole-file reads and
 * writes, the path of the repository's assets, tiny PNGs, and a document built in memory that
 * holds one of each registered class. The file helpers do no error reporting of their own: a file
 * that cannot be opened reads as an empty vector or string, and a write that cannot open its file
 * writes nothing. ShowOfEveryClass fills its resource table with entries that point at one another
 * by key: the picture key named by every scene, a module image with frame times, an effect and a
 * mask.
 */
#include "tools/authoring_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "document/ClassRegistry.h"
#include "document/Guid.h"
#include "params/QX_ABObj_Constructor.h"
#include "platform/image/Image.h"
#include "scene/QX_2D_Light.h"
#include "scene/QX_AudioFile.h"
#include "scene/QX_SlideContainer.h"

namespace gk::test {

namespace fs = std::filesystem;

// Removes the folder before creating it again, so files left by an earlier run cannot make a
// comparison or an existence check pass.
fs::path FreshFolder(const std::string& name) {
  const fs::path p = fs::path(GK_TEST_OUTPUT) / "authoring" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A missing or unreadable file gives an empty vector, so callers that need content check for
// emptiness.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // caller reads the file back.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadText(const fs::path& path) {
  // Opened in binary so the text comes back byte for byte, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

fs::path AssetsFolder() {
  // The assets folder sits two levels above the fixtures folder.
  return fs::path(GK_TEST_FIXTURES) / ".." / ".." / "assets";
}

std::vector<uint8_t> TinyPng(uint32_t rgb) {
  image::Image img;
  img.width = img.height = 2;
  // Started empty so that the four inserts below make exactly 2 × 2 × 4 = 16 bytes.
  img.rgba.clear();
  for (int i = 0; i < 4; ++i)
    img.rgba.insert(img.rgba.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
  return image::EncodePng(img);
}

SceneDocument ShowOfEveryClass() {
  SceneDocument doc;
  doc.header = u"VNT v 4.0.0";
  doc.slideshow = std::make_shared<QX_SlideShow_Light>();
  doc.resources = std::make_shared<QX_DocResManager>();

  // One slide per scene class; the slide classes are taken in turn.
  const auto& slideClasses = ClassRegistry<QX_SlideContainer>::Instance().All();
  auto slideClass = slideClasses.begin();
  for (const auto& [name, factory] : ClassRegistry<QX_2D_Light>::Instance().All()) {
    auto slide = std::shared_ptr<QX_SlideContainer>(slideClass->second());
    if (++slideClass == slideClasses.end()) slideClass = slideClasses.begin();
    slide->SlideName = u"Scene " + name;
    slide->scene = std::shared_ptr<QX_2D_Light>(factory());
    // Every scene names the same picture key, which is filed in the resource table below.
    slide->scene->Picture = {u"C:\\pictures\\one.png", 1700000000};
    doc.slideshow->slides.push_back(slide);
  }
  // All constructors go onto the first slide; at(0) throws if no scene class was registered and so
  // no slide was made.
  auto& objects = doc.slideshow->slides.at(0);
  for (const auto& [name, factory] : ClassRegistry<QX_ABObj_Constructor>::Instance().All()) {
    // A class whose name contains MP3 or WAV counts as a sound object, every other one as a visual
    // object.
    const bool sound = name.find(u"MP3") != qx_string::npos || name.find(u"WAV") != qx_string::npos;
    (sound ? objects->soundConstructors : objects->visualConstructors).push_back(factory());
  }

  auto audio = std::make_shared<QX_AudioFile>();
  audio->DisplayName = u"Tune";
  audio->EmbeddedFile.name = u"C:\\music\\tune.mp3";
  audio->EmbeddedFile.data = {'I', 'D', '3', 4, 0, 0};
  doc.slideshow->audioFiles.push_back(audio);

  auto& res = *doc.resources;
  ResourceRecord picture;
  picture.path = u"C:\\pictures\\one.png";
  picture.data = TinyPng(0x336699);
  res.ImageRecords().push_back({{u"C:\\pictures\\one.png", 1700000000}, {picture}});
  ResourceRecord module;
  module.id = 38;
  module.module = u"common_res.dll";
  // The same module record twice gives the key two records, matched by the two frame times filed
  // for it on the next line.
  res.ImageRecords().push_back({{u"common_res.dll", 38}, {module, module}});
  res.FrameTimeLists().push_back({{u"common_res.dll", 38}, {0.25f, 0.1f}});
  ResourceRecord effect;
  effect.id = 77;
  effect.module = u"common_res.dll";
  effect.data = {0x01, 0x09, 0xFF, 0xFE, 'w', 'a', 'v', 'e', 's'};
  res.OtherData().push_back({{u"common_res.dll", 77}, {effect}});
  QX_DocResManager::GuidImage mask;
  mask.guid = *ParseGuid(u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}");
  mask.flag = true;
  mask.image.data = TinyPng(0xFFFFFF);
  res.GuidImages().push_back(mask);
  // Finishes the table as a read table is finished, so the written document matches one that was
  // read.
  res.AfterRead(res.recordVersion);
  return doc;
}

}  // namespace gk::test
