// Pictures decoded away from the drawing thread: the texture exists at once with the picture's size, is
// filled with exactly the pixels a texture made in one go has, the picture needed first is decoded by
// the thread that needs it, and the others in the order they came.
#include <fstream>
#include <iterator>

#include "platform/gfx/RenderFixture.h"
#include "platform/gfx/TextureLoader.h"
#include "platform/image/PictureTestSupport.h"

namespace gk::gfx::testing {
namespace {

std::vector<uint8_t> Picture(const std::string& name) {
  std::ifstream in(std::string(GK_TEST_FIXTURES) + "/pictures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Pixels TexelsOf(Device& device, const TexturePtr& texture) {
  SurfacePtr level;
  EXPECT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  return device.ReadPixels(level);
}

TEST_F(RenderTest, TexturesDecodedLaterHoldTheSamePixelsAsTexturesMadeAtOnce) {
  TextureDecodeQueue queue(1);
  for (const char* file : {"blocks.jpg", "blocks.png", "blocks.bmp"}) {
    const std::vector<uint8_t> bytes = Picture(file);
    TexturePtr now, later;
    ImageInfo nowInfo, laterInfo;
    ASSERT_EQ(CreateTextureFromFileInMemory(*device, bytes, 1, &now, &nowInfo), D3D_OK) << file;
    ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, bytes, queue, &later, &laterInfo), D3D_OK) << file;
    EXPECT_EQ(laterInfo.width, nowInfo.width) << file;
    EXPECT_EQ(laterInfo.height, nowInfo.height) << file;
    EXPECT_EQ(later->Width(), 16u);
    // Drawn with: the same on the screen.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTexture(0, now);
    DrawRhwQuad(*device, RhwQuad(0, 0, 16, 16, 0xFFFFFFFF));
    device->SetTexture(0, later);
    DrawRhwQuad(*device, RhwQuad(20, 0, 36, 16, 0xFFFFFFFF));
    const Pixels screen = device->ReadBackBuffer();
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x)
        ASSERT_EQ(screen.At(x, y), screen.At(x + 20, y)) << file << " " << x << "," << y;
    EXPECT_TRUE(TexelsOf(*device, now).rgba == TexelsOf(*device, later).rgba) << file;
  }
}

TEST_F(RenderTest, LargeJpegPicturesFilledBandByBandHoldTheSamePixels) {
  // Pictures of several bands each (a band is about half a megabyte), made by a worker while the drawing
  // thread takes the bands, or by the drawing thread itself when nobody has started on them.
  const std::vector<uint8_t> pictures[] = {image::testing::Jpeg(1200, 700),
                                           image::testing::Jpeg(900, 600, false, TJFLAG_PROGRESSIVE),
                                           image::testing::Jpeg(1000, 517, true)};
  for (unsigned workers : {1u, 0u}) {
    for (const auto& bytes : pictures) {
      TextureDecodeQueue queue(workers);
      TexturePtr now, later;
      ASSERT_EQ(CreateTextureFromFileInMemory(*device, bytes, 1, &now), D3D_OK);
      ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, bytes, queue, &later), D3D_OK);
      if (workers) {
        // Bands are uploaded as they come, between frames, without waiting for the rest.
        while (!later->FinishPending(false)) std::this_thread::yield();
      }
      EXPECT_TRUE(TexelsOf(*device, now).rgba == TexelsOf(*device, later).rgba)
          << later->Width() << " x " << later->Height() << ", workers " << workers;
    }
  }
}

TEST_F(RenderTest, AQueueGoingAwayFinishesThePictureItsWorkerStarted) {
  const std::vector<uint8_t> bytes = image::testing::Jpeg(1600, 1200);  // more rows than a worker holds back
  TexturePtr now, later;
  ASSERT_EQ(CreateTextureFromFileInMemory(*device, bytes, 1, &now), D3D_OK);
  {
    TextureDecodeQueue queue(1);
    ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, bytes, queue, &later), D3D_OK);
    // Let the worker start and stop while its first bands wait to be taken; nothing takes them here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(TexelsOf(*device, now).rgba == TexelsOf(*device, later).rgba);
  // A texture let go while its worker holds rows back does not keep the worker waiting.
  TextureDecodeQueue queue(1);
  TexturePtr dropped;
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, bytes, queue, &dropped), D3D_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dropped.reset();
  TexturePtr next;
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, Picture("blocks.jpg"), queue, &next), D3D_OK);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool filled = false;
  while (!(filled = next->FinishPending(false)) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(filled) << "the worker still waits for the rows of a texture that is gone";
}

TEST_F(RenderTest, ThePictureNeededFirstIsDecodedAtOnceTheOthersInTheirOrder) {
  TextureDecodeQueue queue(0);  // no worker: the test decides who decodes when
  const std::vector<uint8_t> jpg = Picture("blocks.jpg"), png = Picture("blocks.png"),
                             bmp = Picture("blocks.bmp");
  TexturePtr a, b, c;
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, jpg, queue, &a), D3D_OK);
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, png, queue, &b), D3D_OK);
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, bmp, queue, &c), D3D_OK);
  EXPECT_FALSE(a->FinishPending(false));  // nothing decoded yet: nobody waits
  // The second picture is drawn first: decoded by the drawing thread, ahead of the queue.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTexture(0, b);
  DrawRhwQuad(*device, RhwQuad(0, 0, 16, 16, 0xFFFFFFFF));
  EXPECT_EQ(device->ReadBackBuffer().At(3, 3), 0xFFFF0000u);
  EXPECT_TRUE(b->FinishPending(false));
  // The queue then goes on from its front, passing over what was taken.
  ASSERT_TRUE(queue.RunNext());
  EXPECT_TRUE(a->FinishPending(false));
  EXPECT_FALSE(c->FinishPending(false));
  ASSERT_TRUE(queue.RunNext());
  EXPECT_TRUE(c->FinishPending(false));
  EXPECT_FALSE(queue.RunNext());
  // A picture whose texture went away before its turn is not decoded at all.
  TexturePtr gone;
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, jpg, queue, &gone), D3D_OK);
  gone.reset();
  EXPECT_FALSE(queue.RunNext());
}

TEST_F(RenderTest, APictureThatFailsLaterLeavesZerosAndReportsWhy) {
  std::vector<std::string> reported;
  SetPictureProblemHandler([&](const std::string& reason) { reported.push_back(reason); });
  auto png = Picture("blocks.png");
  png.resize(png.size() - 30);  // the header is whole, the pixels are not
  TextureDecodeQueue queue(1);
  TexturePtr texture;
  ImageInfo info;
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, png, queue, &texture, &info), D3D_OK);
  EXPECT_EQ(info.width, 16u);
  const Pixels texels = TexelsOf(*device, texture);
  for (uint8_t byte : texels.rgba) ASSERT_EQ(byte, 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].rfind("PNG: ", 0), 0u) << reported[0];
  // A large JPEG picture cut short, decoded by the drawing thread: the bands before the damage were
  // uploaded, and still the texture holds zeros only.
  auto jpeg = image::testing::Jpeg(1200, 900);
  jpeg.resize(jpeg.size() * 2 / 3);
  TextureDecodeQueue noWorker(0);
  TexturePtr cut;
  ASSERT_EQ(CreateTextureFromFileInMemoryLater(*device, jpeg, noWorker, &cut, &info), D3D_OK);
  EXPECT_EQ(info.height, 900u);
  for (uint8_t byte : TexelsOf(*device, cut).rgba) ASSERT_EQ(byte, 0);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1].rfind("JPEG: ", 0), 0u) << reported[1];
  // Bytes without a readable header are refused at once, as before.
  TexturePtr none;
  EXPECT_EQ(CreateTextureFromFileInMemoryLater(*device, std::vector<uint8_t>(10, 7), queue, &none),
            D3DERR_INVALIDCALL);
  EXPECT_FALSE(none);
  EXPECT_EQ(reported.size(), 3u);
  SetPictureProblemHandler(nullptr);
}

}  // namespace
}  // namespace gk::gfx::testing
