// Pictures of each format become textures that draw their pixels; a broken picture gives no texture and
// its reason reaches the picture problem handler.
#include <fstream>
#include <iterator>

#include "platform/gfx/RenderFixture.h"
#include "platform/gfx/TextureLoader.h"

namespace gk::gfx::testing {
namespace {

std::vector<uint8_t> Picture(const std::string& name) {
  std::ifstream in(std::string(GK_TEST_FIXTURES) + "/pictures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(RenderTest, EachPictureFormatDrawsItsBlocks) {
  // 16 x 16: red top left, green top right, blue bottom left, white bottom right; drawn side by side.
  const char* files[] = {"blocks.jpg", "blocks.png", "blocks.bmp"};
  for (int i = 0; i < 3; ++i) {
    TexturePtr texture;
    ImageInfo info;
    std::string reason;
    ASSERT_EQ(CreateTextureFromFileInMemory(*device, Picture(files[i]), 1, &texture, &info, &reason), D3D_OK)
        << files[i] << ": " << reason;
    EXPECT_EQ(info.width, 16u);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    DrawRhwQuad(*device, RhwQuad(float(i * 20), 0, float(i * 20 + 16), 16, 0xFFFFFFFF));
  }
  const Pixels pixels = device->ReadBackBuffer();
  SavePng(pixels, "picture_formats_jpg_png_bmp");
  for (int i = 0; i < 3; ++i) {
    const uint32_t x = uint32_t(i * 20);
    const int tolerance = i == 0 ? 6 : 0;  // the JPEG's loss
    EXPECT_TRUE(ColorNear(pixels.At(x + 3, 3), 0xFFFF0000, tolerance)) << files[i];
    EXPECT_TRUE(ColorNear(pixels.At(x + 12, 3), 0xFF00FF00, tolerance)) << files[i];
    EXPECT_TRUE(ColorNear(pixels.At(x + 3, 12), 0xFF0000FF, tolerance)) << files[i];
    EXPECT_TRUE(ColorNear(pixels.At(x + 12, 12), 0xFFFFFFFF, tolerance)) << files[i];
  }
}

TEST_F(RenderTest, ABrokenPictureGivesNoTextureAndItsReasonIsReportedOnce) {
  std::vector<std::string> reported;
  SetPictureProblemHandler([&](const std::string& reason) { reported.push_back(reason); });
  auto png = Picture("blocks.png");
  png.resize(png.size() - 30);
  TexturePtr texture;
  std::string reason;
  EXPECT_EQ(CreateTextureFromFileInMemory(*device, png, 1, &texture, nullptr, &reason), D3DERR_INVALIDCALL);
  EXPECT_FALSE(texture);
  EXPECT_EQ(reason.rfind("PNG: ", 0), 0u) << reason;
  EXPECT_EQ(reported, std::vector<std::string>{reason});
  SetPictureProblemHandler(nullptr);
}

}  // namespace
}  // namespace gk::gfx::testing
