// The built-in resource library and the shows of assets/: what they hold, that their JSON compiles to
// the committed documents, and that a compiled show renders.
#include <gtest/gtest.h>

#include "document/Guid.h"
#include "params/QX_ABObj_Constructor.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/MeshXFile.h"
#include "platform/image/Image.h"
#include "platform/resources/ResourceLookup.h"
#include "scene/QX_2D_Light.h"
#include "scene/QX_SlideContainer.h"
#include "tools/authoring_support.h"

namespace gk::test {
namespace {

namespace fs = std::filesystem;

// Wraps the path in single quotes for the command text handed to RunTool.
std::string Q(const fs::path& p) {
  return "'" + p.string() + "'";
}

// Packs a pixel's red, green and blue into 0xRRGGBB, dropping alpha; the pixel (255, 0, 10) gives
// 0xFF000A, so `& 0xFF` picks blue and `>> 16` picks red.
uint32_t Rgb(const image::Image& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.rgba[(size_t{y} * img.width + x) * 4];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Averages (R + G + B) / 3 over every pixel, ignoring alpha, so the result runs from 0 for black
// to 255 for white.
double MeanBrightness(const image::Image& img) {
  double sum = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4)
    sum += (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2]) / 3.0;
  return sum / (img.rgba.size() / 4);
}

// ---------------------------------------------------------------------------------------------
// The built-in resources

TEST(BuiltinResources, ExecutablePicturesAreTheSplashAndTheLake) {
  auto splashBytes = resources::FindExecutableResource("DDS", 5);
  ASSERT_TRUE(splashBytes);
  auto splash = image::Decode(*splashBytes);
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->width, 512u);
  EXPECT_EQ(splash->height, 512u);
  EXPECT_EQ(Rgb(*splash, 0, 0), 0u);
  EXPECT_EQ(Rgb(*splash, 256, 100), 0u) << "black above the text";
  // The brightest blue channel in the box x 150–361, y 236–275 around the middle of the 512 × 512
  // picture; white text makes it exceed 240.
  uint32_t brightest = 0;
  for (uint32_t x = 150; x < 362; ++x)
    for (uint32_t y = 236; y < 276; ++y) brightest = std::max(brightest, Rgb(*splash, x, y) & 0xFF);
  EXPECT_GT(brightest, 240u) << "white text across the middle";

  auto lakeBytes = resources::FindExecutableResource("DDS", 2);
  ASSERT_TRUE(lakeBytes);
  auto lake = image::Decode(*lakeBytes);
  ASSERT_TRUE(lake);
  const uint32_t c = Rgb(*lake, lake->width / 2, lake->height / 2);
  // Compares the blue channel with the red channel of the centre pixel.
  EXPECT_GT(c & 0xFF, (c >> 16) & 0xFF) << "water is bluer than it is red";
}

TEST(BuiltinResources, ModulePicturesDecode) {
  struct Picture {
    uint32_t id, width, height;
  };
  // Each entry is a resource id with the width and height its decoded picture must have.
  const Picture pictures[] = {{6, 2, 2},      {7, 256, 256},  {8, 256, 256},  {38, 128, 128},
                              {41, 256, 256}, {62, 256, 256}, {71, 256, 256}, {72, 64, 64},
                              {89, 256, 256}, {93, 256, 256}, {95, 256, 128}, {98, 256, 128}};
  for (const auto& p : pictures) {
    auto bytes = resources::FindModuleResource("common_res.dll", "DDS", p.id);
    ASSERT_TRUE(bytes) << p.id;
    std::string error;
    auto img = image::Decode(*bytes, &error);
    ASSERT_TRUE(img) << p.id << ": " << error;
    EXPECT_EQ(img->width, p.width) << p.id;
    EXPECT_EQ(img->height, p.height) << p.id;
  }
  // The border image is black; the sprites are white shapes whose alpha fades out at the edge.
  auto border = image::Decode(*resources::FindModuleResource("common_res.dll", "DDS", 6));
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(Rgb(*border, x, y), 0u);
  for (uint32_t id : {38u, 41u}) {
    auto sprite = image::Decode(*resources::FindModuleResource("common_res.dll", "DDS", id));
    // Index 3 is the alpha byte of pixel (0, 0), the top-left corner.
    EXPECT_EQ(sprite->rgba[3], 0) << id << ": transparent corner";
    // Byte offset of the centre pixel; for 128 × 128 it is (64 × 128 + 64) × 4 = 33024, and its
    // alpha is at +3.
    const size_t centre = (size_t{sprite->height / 2} * sprite->width + sprite->width / 2) * 4;
    EXPECT_GT(sprite->rgba[centre + 3], 100) << id << ": visible middle";
  }
}

TEST(BuiltinResources, ModuleMeshesRead) {
  for (uint32_t id : {68u, 69u, 70u}) {
    auto bytes = resources::FindModuleResource("common_res.dll", "DDS", id);
    ASSERT_TRUE(bytes) << id;
    MeshScene scene;
    std::string error;
    // A mesh counts as read only if the loader succeeds and yields at least one part.
    ASSERT_TRUE(LoadMeshScene(bytes->data(), bytes->size(), scene, error)) << id << ": " << error;
    EXPECT_FALSE(scene.parts.empty()) << id;
  }
}

TEST(BuiltinResources, EveryEffectOfTheModuleHasItsStandIn) {
  // Default effect ids of the effect classes, and every id our GLSL is registered under.
  std::set<uint32_t> ids = {63, 75, 76, 77, 78, 88, 90, 91, 92, 97, 102, 103, 116};
  // Scans ids 0–4095 for ones registered in the effect library; the set folds them together with
  // the default ids above, so each id is checked once.
  for (uint32_t id = 0; id < 4096; ++id)
    if (gfx::EffectLibrary::Find({"common_res.dll", id})) ids.insert(id);
  for (uint32_t id : ids) {
    auto bytes = resources::FindModuleResource("common_res.dll", "#10", id);
    ASSERT_TRUE(bytes) << "effect " << id << " has no resource";
    ASSERT_GE(bytes->size(), 4u) << id;
    // The first four bytes read as a little-endian word: the bytes 01 02 03 04 give 0x04030201.
    const uint32_t magic = uint32_t((*bytes)[0]) | uint32_t((*bytes)[1]) << 8 | uint32_t((*bytes)[2]) << 16 |
                           uint32_t((*bytes)[3]) << 24;
    EXPECT_EQ(magic, gfx::kCompiledEffectMagic) << id;
  }
}

// ---------------------------------------------------------------------------------------------
// The shows

TEST(Shows, EachJsonCompilesToItsCommittedDocument) {
  // Each show's JSON is compiled into a fresh folder and compared byte for byte with the document
  // committed beside it.
  const fs::path dir = FreshFolder("shows");
  for (const char* name : {"demo", "showcase", "classic"}) {
    const fs::path folder = AssetsFolder() / "shows" / name;
    const fs::path out = dir / (std::string(name) + ".show");
    ToolResult run = RunTool("compile " + Q(folder / (std::string(name) + ".json")) + " -o " + Q(out));
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    const std::vector<uint8_t> committed = ReadBytes(folder / (std::string(name) + ".show"));
    // ReadBytes gives an empty vector for a missing file, so this catches an absent committed
    // document.
    EXPECT_FALSE(committed.empty()) << name;
    EXPECT_TRUE(ReadBytes(out) == committed) << name << ": compile the JSON again and commit the document";
  }
}

// The classic show: one slide laid out as the authoring tool's own example document is, our pictures.
TEST(Shows, ClassicHoldsTheEmbeddedDocumentsObjectsAndReadsToItsLastByte) {
  const std::vector<uint8_t> bytes = ReadBytes(AssetsFolder() / "shows" / "classic" / "classic.show");
  ASSERT_FALSE(bytes.empty());
  SceneDocument doc = LoadSceneDocument(bytes);
  // Nothing left over means the reader consumed every byte; writing the document back must then
  // give the same bytes.
  EXPECT_TRUE(doc.trailing.empty()) << "read to its last byte";
  EXPECT_EQ(WriteSceneDocument(doc), bytes);
  EXPECT_EQ(doc.header, u"VNT v 4.0.0");
  ASSERT_EQ(doc.slideshow->slides.size(), 1u);
  EXPECT_TRUE(doc.slideshow->audioFiles.empty());
  const auto& slide = *doc.slideshow->slides[0];
  EXPECT_EQ(slide.SlideName, u"Slide 0");
  ASSERT_TRUE(slide.scene);
  EXPECT_EQ(std::u16string(slide.scene->ClassName()), u"QX_2D_Light");
  const auto& camera = slide.scene->Camera;
  EXPECT_EQ(camera.Enabled, 0);
  EXPECT_EQ(camera.Zoom, 120u);
  EXPECT_EQ(camera.Speed, 50u);
  EXPECT_EQ(camera.BorderImage, (ResourceKey{u"common_res.dll", 6}));

  // Class name and object name of each visual constructor, in the order the slide holds them.
  const std::pair<const char16_t*, const char16_t*> objects[] = {
      {u"QX_GhostConstructor", u"Ghost 2"}, {u"QX_WavesFX", u"Wave brush"}, {u"QX_FogConstructor", u"Fog"}};
  ASSERT_EQ(slide.visualConstructors.size(), 3u);
  EXPECT_TRUE(slide.soundConstructors.empty());
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(slide.visualConstructors[i]);
    EXPECT_EQ(std::u16string(slide.visualConstructors[i]->ClassName()), objects[i].first);
    EXPECT_EQ(slide.visualConstructors[i]->name, objects[i].second);
  }

  const auto& res = *doc.resources;
  std::set<ResourceKey> images;
  for (const auto& e : res.ImageRecords()) images.insert(e.key);
  // Four distinct image keys in all, among them the scene's picture and the three module ids
  // checked below.
  EXPECT_EQ(images.size(), 4u);
  EXPECT_TRUE(images.count(slide.scene->Picture));
  for (int64_t id : {6, 38, 41}) EXPECT_TRUE(images.count({u"common_res.dll", id})) << id;
  EXPECT_TRUE(res.FrameTimeLists().empty());
  ASSERT_EQ(res.OtherData().size(), 1u);
  // The table's single other-data entry is keyed by the module and id 77.
  EXPECT_EQ(res.OtherData()[0].key, (ResourceKey{u"common_res.dll", 77}));
  const auto& effect = res.OtherData()[0].records.at(0).data;
  ASSERT_GE(effect.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(effect.begin(), effect.begin() + 4),
            (std::vector<uint8_t>{0x01, 0x09, 0xFF, 0xFE}));
  ASSERT_EQ(res.GuidImages().size(), 1u);
  const auto& mask = res.GuidImages()[0];
  // The mask is found by its GUID; it has no name and its flag is set.
  EXPECT_EQ(GuidToString(mask.guid), u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}");
  EXPECT_TRUE(mask.name.empty());
  EXPECT_TRUE(mask.flag);
  auto maskImage = image::Decode(mask.image.data);
  ASSERT_TRUE(maskImage);
  EXPECT_EQ(maskImage->width, 512u);
  EXPECT_EQ(maskImage->height, 512u);

  // The background picture: a 1920 × 1080 JPEG of our own.
  const auto* picture = res.FindRecords(slide.scene->Picture);
  ASSERT_TRUE(picture && !picture->empty());
  auto pictureImage = image::Decode(picture->front().data);
  ASSERT_TRUE(pictureImage);
  EXPECT_EQ(pictureImage->width, 1920u);
  EXPECT_EQ(pictureImage->height, 1080u);
  // The first two bytes are those a JPEG file starts with, so the background is filed as encoded
  // JPEG bytes.
  EXPECT_EQ(picture->front().data.at(0), 0xFF);
  EXPECT_EQ(picture->front().data.at(1), 0xD8);
}

TEST(Shows, ACompiledShowRendersFrames) {
  const fs::path dir = FreshFolder("render");
  const fs::path show = dir / "classic.show";
  ASSERT_EQ(RunTool("compile " + Q(AssetsFolder() / "shows" / "classic" / "classic.json") + " -o " + Q(show))
                .status,
            0);
  const fs::path png = dir / "classic_3s.png";
  // Renders one 320 × 180 frame at 3 s of the compiled show to a PNG.
  ToolResult run = RunTool("render " + Q(show) + " --size 320x180 --start 3 --out " + Q(png));
  ASSERT_EQ(run.status, 0) << run.err;
  auto frame = image::Load(png.string());
  ASSERT_TRUE(frame);
  // Above 8 rules out an all-black frame while still allowing a dark scene.
  EXPECT_GT(MeanBrightness(*frame), 8.0) << "the night lake is dark, not black";
  // The moon, up right, is the brightest thing in the sky.
  const uint32_t moon = Rgb(*frame, 320 * 74 / 100, 180 * 20 / 100);
  EXPECT_GT(moon & 0xFF, 150u) << std::hex << moon;
}

}  // namespace
}  // namespace gk::test
