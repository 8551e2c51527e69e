/*
 * Checks a Mesh loaded from tent.x onto a headless device against the geometry that the CPU-side
 * loader builds from the same bytes, then draws single material subsets and counts the pixels they
 * cover. SetUp creates a 160 x 160 headless device and reads the fixture; when no headless device
 * can be made, each test is skipped instead of failed. Each draw clears to opaque black, draws one
 * subset, presents, reads back the back buffer and writes it as a PNG to the test output directory
 * so a failure can be inspected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/gfx/Mesh.h"
#include "platform/image/Image.h"
#include "platform/math/Matrix.h"
#include "platform/mesh/MeshTestData.h"

namespace gk {
namespace {

using namespace gk::gfx;

class MeshOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParameters params;
    params.backBufferWidth = 160;
    params.backBufferHeight = 160;
    std::string error;
    device = Device::CreateHeadless(params, &error);
    // GTEST_SKIP in SetUp keeps the test body from running, so device is non-null in every test
    // that does run.
    if (!device) GTEST_SKIP() << "no headless device: " << error;
    bytes = test::ReadFixture("tent.x");
  }
  std::unique_ptr<Device> device;
  std::vector<uint8_t> bytes;
};

TEST_F(MeshOnDevice, BuffersHoldTheBuiltGeometry) {
  MeshBuild build;
  std::string error;
  ASSERT_TRUE(LoadMeshFromXInMemory(bytes.data(), bytes.size(), build, error)) << error;
  MeshPtr mesh = Mesh::LoadFromXInMemory(*device, bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(mesh) << error;
  EXPECT_EQ(mesh->GetNumVertices(), build.geometry.VertexCount());
  EXPECT_EQ(mesh->GetNumFaces(), build.geometry.FaceCount());
  // Position (3 floats), normal (3 floats) and one 2D texture coordinate (2 floats) make 8 floats
  // of 4 bytes, hence the 32-byte stride checked next.
  EXPECT_EQ(mesh->GetFVF(), uint32_t(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(FvfStride(mesh->GetFVF()), 32u);
  EXPECT_EQ(mesh->GetVertexBuffer()->Length(), build.geometry.VertexCount() * 32);
  // Indices are 16-bit, three per face: 3 x 2 = 6 bytes per face.
  EXPECT_EQ(mesh->GetIndexBuffer()->Length(), build.geometry.FaceCount() * 6);
  void* data = nullptr;
  // Offset 0 and size 0 lock the whole buffer, so its bytes can be compared directly with the
  // builder's indices; the Unlock after it pairs with this Lock.
  ASSERT_EQ(mesh->GetIndexBuffer()->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(std::memcmp(data, build.geometry.indices.data(), build.geometry.indices.size() * 2), 0);
  mesh->GetIndexBuffer()->Unlock();
  // Compared exactly, not within a tolerance.
  EXPECT_EQ(mesh->GetBoundingSphere().radius, build.sphere.radius);
  EXPECT_EQ(mesh->GetScene().root.name, "Root");
}

TEST_F(MeshOnDevice, CorruptDataGivesNoMesh) {
  std::string error;
  // Only the first 300 bytes of tent.x are kept; loading them must fail and give a reason.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 300);
  EXPECT_FALSE(Mesh::LoadFromXInMemory(*device, cut.data(), cut.size(), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(MeshOnDevice, DrawSubsetDrawsOnlyThatMaterial) {
  std::string error;
  MeshPtr mesh = Mesh::LoadFromXInMemory(*device, bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(mesh) << error;
  // Look at the tent from the front (-z) with a 10 x 10 orthographic view around its centre.
  const BoundingSphere& s = mesh->GetBoundingSphere();
  // Moving the bounding sphere's centre to the origin lets the fixed view and the 10 x 10
  // projection frame the tent wherever it was modelled.
  device->SetTransform(D3DTS_WORLD, MatrixTranslation(-s.centre[0], -s.centre[1], -s.centre[2]));
  device->SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
  device->SetTransform(D3DTS_PROJECTION, MatrixOrthoOffCenterLH(-5, 5, -5, 5, 0.1f, 100));
  // With culling and lighting off, whether a pixel turns non-black depends on which faces cover
  // it, not on their winding or their normals.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_LIGHTING, 0);
  auto litPixels = [&](uint32_t attribute) {
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(mesh->DrawSubset(attribute), D3D_OK);
    device->EndScene();
    EXPECT_EQ(device->Present(), D3D_OK);
    const Pixels pixels = device->ReadBackBuffer();
    std::filesystem::create_directories(GK_TEST_OUTPUT);
    image::WritePng(std::string(GK_TEST_OUTPUT) + "/mesh-subset-" + std::to_string(attribute) + ".png",
                    {pixels.width, pixels.height, pixels.rgba});
    int lit = 0;
    for (uint32_t y = 0; y < pixels.height; ++y) {
      // The mask drops the top byte, so the clear colour 0xFF000000 becomes 0 and counts as unlit,
      // while any non-zero colour channel counts as lit.
      for (uint32_t x = 0; x < pixels.width; ++x) lit += (pixels.At(x, y) & 0x00FFFFFF) != 0;
    }
    return lit;
  };
  const int walls = litPixels(0);
  const int flag = litPixels(2);
  EXPECT_GT(walls, 300);  // the front wall: a triangle 2 wide and 2 high, 32 x 32 pixels here
  EXPECT_GT(flag, 50);
  // Different counts show that the two subsets draw different faces.
  EXPECT_NE(walls, flag);
  EXPECT_EQ(litPixels(99), 0);  // no such material
}

}  // namespace
}  // namespace gk
