// A player lets go of the bytes of the pictures that became textures: the frames stay the same, and
// what is not a picture texture (a record that gave no texture, a module picture, a sound) keeps its bytes.
#include <gtest/gtest.h>

#include <optional>

#include "scene/DeviceResources.h"
#include "scene/SceneDocument.h"
#include "scene/SceneTestSupport.h"
#include "scene/ShowContext.h"

namespace gk {
namespace {

using test::MakePng;

// Two slides with pictures of their own (a gradient and a split, so that a wrong or missing picture
// shows), a file record that is no picture and a module record that the document carries.
std::vector<uint8_t> ShowWithOtherRecords() {
  std::vector<test::SlideSetup> slides(2);
  slides[0].picture =
      MakePng(40, 24, [](uint32_t x, uint32_t y) { return (x * 6) << 16 | (y * 10) << 8 | 0x40; });
  slides[1].picture = MakePng(40, 24, [](uint32_t x, uint32_t) { return x < 20 ? 0x00FF00u : 0xFF00FFu; });
  for (auto& slide : slides) slide.fadeIn = slide.fadeOut = 1, slide.show = 2;
  SceneDocument doc = test::MakeShow(std::move(slides));
  ResourceRecord sound;
  sound.path = u"C:\\sounds\\ding.wav";
  sound.data = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  doc.resources->ImageRecords().push_back({{sound.path, 7}, {sound}});
  ResourceRecord module;
  module.module = u"common_res.dll";
  module.id = 6;
  module.data = MakePng(8, 8, [](uint32_t, uint32_t) { return 0x123456u; });
  doc.resources->ImageRecords().push_back({{module.module, 6}, {module}});
  doc.resources->AfterRead(3);
  return WriteSceneDocument(doc);
}

struct Player {
  std::unique_ptr<gfx::Device> device;
  ShowContext context;
  SceneDocument doc;
  std::optional<ShowScope> scope;

  Player(const std::vector<uint8_t>& bytes, bool background) : device(test::MakeDevice(64, 36)) {
    if (!device) return;
    context.device = device.get();
    scope.emplace(context);
    doc = LoadSceneDocument(bytes);
    context.resources = doc.resources.get();
    Select();
    DeviceResources::Attach(*doc.resources, *device, background);
    doc.slideshow->PrepareSlides();
    doc.slideshow->SetPicturePosition(2);
  }
  void Select() { scope->Switch(context); }
  gfx::Pixels Frame(float t) {
    Select();
    DeviceResources::Of(doc.resources.get())->UploadReadyTextures();
    doc.slideshow->Advance(t);
    if (gfx::Succeeded(device->BeginScene())) doc.slideshow->Render(0);
    device->EndScene();
    return device->ReadBackBuffer();
  }
  const std::vector<uint8_t>& Bytes(size_t entry) {
    return doc.resources->ImageRecords()[entry].records[0].data;
  }
};

TEST(PictureBytes, LetGoOnceTheyAreTexturesWithTheSameFrames) {
  const std::vector<uint8_t> bytes = ShowWithOtherRecords();
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "decoded in the background" : "decoded at once");
    Player kept(bytes, background), released(bytes, background);
    if (!kept.device || !released.device) GTEST_SKIP() << "no offscreen GL device";
    const size_t pictureBytes = released.Bytes(0).size() + released.Bytes(1).size();
    const std::vector<uint8_t> sound = released.Bytes(2), module = released.Bytes(3);

    released.Select();
    EXPECT_EQ(DeviceResources::Of(released.doc.resources.get())->ReleasePictureBytes(), pictureBytes);
    EXPECT_TRUE(released.Bytes(0).empty());
    EXPECT_TRUE(released.Bytes(1).empty());
    EXPECT_EQ(released.Bytes(2), sound);   // gave no texture
    EXPECT_EQ(released.Bytes(3), module);  // a module picture

    // Both slides, mid-fade included: the same pixels as with the bytes kept.
    for (const float t : {0.5f, 1.5f, 3.5f, 4.5f, 6.0f}) {
      const gfx::Pixels a = kept.Frame(t), b = released.Frame(t);
      ASSERT_EQ(a.width, b.width);
      EXPECT_EQ(a.rgba, b.rgba) << "t = " << t;
    }
    EXPECT_NE(kept.Frame(1.5f).At(5, 18), kept.Frame(6.0f).At(5, 18));  // the slides differ
    // The sets do not come back empty when asked again.
    released.Select();
    EXPECT_FALSE(GetTextureSet(released.doc.resources->ImageRecords()[0].key).Empty());
    EXPECT_FALSE(GetTextureSet(released.doc.resources->ImageRecords()[1].key).Empty());
  }
}

}  // namespace
}  // namespace gk
