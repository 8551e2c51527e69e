/*
 * Builds test inputs and plays them back. MakePng turns a colour function into PNG bytes, and
 * MakeShow turns per-slide setups into a document that keeps each slide's picture as an image
 * resource. ColourShow combines the two into the bytes of a show of single-colour slides.
 * MakeDevice creates a headless device with a given back-buffer size. ShowRunner loads show bytes
 * onto such a device and attaches device resources to the document; each Frame then advances,
 * renders, presents and reads back a picture. Near and ExpectColours compare pixels channel by
 * channel within a tolerance, and SavePng writes pictures to the test output folder.
 */
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "params/QX_ABObj_Constructor.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/SceneContext.h"

namespace gk::test {

// rgb gives 0xRRGGBB per pixel, written as red, green and blue bytes with alpha 0xFF; the size_t
// casts keep w × h × 4 from overflowing 32 bits.
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t, uint32_t)>& rgb) {
  image::Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = rgb(x, y);
      uint8_t* p = &img.rgba[(size_t{y} * w + x) * 4];
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      p[3] = 0xFF;
    }
  return image::EncodePng(img);
}

// Slide i's picture is named C:\pictures\i.png with 1000 + i as its second field. A resource
// record is added only when setup.picture is not empty, so other slides name a picture the
// document does not hold. setup.objects is moved out, which is why slides is taken by value.
SceneDocument MakeShow(std::vector<SlideSetup> slides) {
  SceneDocument doc;
  doc.header = u"VNT v 4.0.0";
  doc.slideshow = std::make_shared<QX_SlideShow_Light>();
  doc.resources = std::make_shared<QX_DocResManager>();
  for (size_t i = 0; i < slides.size(); ++i) {
    SlideSetup& setup = slides[i];
    auto slide = std::make_shared<QX_SlideContainer>();
    slide->FadeIn = setup.fadeIn;
    slide->Show = setup.show;
    slide->FadeOut = setup.fadeOut;
    slide->SlideName = FromUtf8("Slide " + std::to_string(i));
    slide->scene = std::make_shared<QX_2D_Light>();
    slide->scene->Picture = {FromUtf8("C:\\pictures\\" + std::to_string(i) + ".png"),
                             static_cast<int64_t>(1000 + i)};
    slide->scene->Camera.Enabled = setup.camera ? 1 : 0;
    slide->scene->Camera.Zoom = setup.zoom;
    slide->scene->Camera.Speed = setup.speed;
    slide->visualConstructors = std::move(setup.objects);
    if (!setup.picture.empty()) {
      ResourceRecord record;
      record.path = slide->scene->Picture.name;
      record.data = setup.picture;
      doc.resources->ImageRecords().push_back({slide->scene->Picture, {record}});
    }
    doc.slideshow->slides.push_back(slide);
  }
  doc.resources->AfterRead(3);
  return doc;
}

std::vector<uint8_t> MakeShowBytes(std::vector<SlideSetup> slides) {
  return WriteSceneDocument(MakeShow(std::move(slides)));
}

std::vector<uint8_t> ColourShow(const std::vector<uint32_t>& colours, uint32_t fadeIn, uint32_t show,
                                uint32_t fadeOut) {
  std::vector<SlideSetup> slides(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t c = colours[i];
    slides[i].picture = MakePng(32, 18, [c](uint32_t, uint32_t) { return c; });
    slides[i].fadeIn = fadeIn;
    slides[i].show = show;
    slides[i].fadeOut = fadeOut;
  }
  return MakeShowBytes(std::move(slides));
}

std::unique_ptr<gfx::Device> MakeDevice(uint32_t w, uint32_t h) {
  gfx::PresentParameters params;
  params.backBufferWidth = w;
  params.backBufferHeight = h;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  if (!device) std::fprintf(stderr, "headless device: %s\n", error.c_str());
  return device;
}

ShowRunner::ShowRunner(const std::vector<uint8_t>& bytes, uint32_t w, uint32_t h, int32_t mode) {
  // Without a device the constructor returns before loading, leaving doc and context unset.
  device = MakeDevice(w, h);
  if (!device) return;
  context.device = device.get();
  // The scope is made current with context before loading. Select runs again once resources is
  // set, switching the scope to the updated context before device resources attach.
  scope.emplace(context);
  doc = LoadSceneDocument(bytes);
  context.resources = doc.resources.get();
  Select();
  DeviceResources::Attach(*doc.resources, *device);
  doc.slideshow->PrepareSlides();
  doc.slideshow->SetPicturePosition(mode);
}

void ShowRunner::Select() {
  if (scope) scope->Switch(context);
}

gfx::Pixels ShowRunner::Frame(float t) {
  // Select comes first because another runner may have switched the scope since. Render runs only
  // when BeginScene succeeds, while EndScene and Present always run.
  Select();
  doc.slideshow->Advance(t);
  if (gfx::Succeeded(device->BeginScene())) doc.slideshow->Render(0);
  device->EndScene();
  EXPECT_EQ(device->Present(), gfx::D3D_OK);
  return device->ReadBackBuffer();
}

// Passes when each of the three channel differences is within tolerance; tolerance 0 demands an
// exact match of those channels.
bool Near(uint32_t c, uint32_t rgb, int tolerance) {
  return std::abs(Red(c) - Red(rgb)) <= tolerance && std::abs(Green(c) - Green(rgb)) <= tolerance &&
         std::abs(Blue(c) - Blue(rgb)) <= tolerance;
}

// Each failing point is reported with the found and wanted colours, both in hex since std::hex
// stays set, and checking carries on through the remaining points.
void ExpectColours(const gfx::Pixels& pixels, std::initializer_list<PixelCheck> checks, int tolerance) {
  for (const auto& c : checks)
    EXPECT_TRUE(Near(pixels.At(c.x, c.y), c.rgb, tolerance))
        << "at " << c.x << "," << c.y << ": " << std::hex << pixels.At(c.x, c.y) << ", want " << c.rgb;
}

void SavePng(const gfx::Pixels& pixels, const std::string& name) {
  // The output folder is created on every save, so the first save of a run does not fail for want
  // of it.
  std::filesystem::create_directories(GK_TEST_OUTPUT);
  image::Image img{pixels.width, pixels.height, pixels.rgba};
  image::WritePng(std::string(GK_TEST_OUTPUT) + "/" + name + ".png", img);
}

}  // namespace gk::test
