// FillBuffer: the bytes land at the start of the buffer, or nothing changes and it says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/BufferFill.h"
#include "platform/gfx/RenderFixture.h"

namespace gk::gfx {
namespace {

// Locks from offset 0 with size 0, which in the Direct3D convention means the whole buffer, then
// copies Length() bytes out and unlocks. A null data pointer leaves the returned bytes at zero. A
// failed lock or unlock is recorded as a failure without stopping the test.
template <class Buffer>
std::vector<uint8_t> Contents(Buffer& buffer) {
  void* data = nullptr;
  EXPECT_EQ(buffer.Lock(0, 0, &data, 0), D3D_OK);
  std::vector<uint8_t> bytes(buffer.Length());
  if (data) std::memcpy(bytes.data(), data, bytes.size());
  EXPECT_EQ(buffer.Unlock(), D3D_OK);
  return bytes;
}

TEST(BufferFill, CopiesToTheStartOrLeavesTheBufferAsItWas) {
  auto device = testing::MakeHeadless(8, 8);
  ASSERT_TRUE(device);
  VertexBufferPtr vertices;
  IndexBufferPtr indices;
  ASSERT_EQ(device->CreateVertexBuffer(8, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, &vertices),
            D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(8, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices),
            D3D_OK);
  const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(FillBuffer(vertices, first, sizeof first));
  ASSERT_TRUE(FillBuffer(indices, first, sizeof first));
  const std::vector<uint8_t> filled(first, first + 8);
  EXPECT_EQ(Contents(*vertices), filled);
  EXPECT_EQ(Contents(*indices), filled);

  // Three bytes into an eight-byte buffer: bytes 0..2 become 9 and bytes 3..7 keep 4..8 from the
  // first fill.
  const uint8_t part[3] = {9, 9, 9};
  ASSERT_TRUE(FillBuffer(vertices, part, sizeof part));
  EXPECT_EQ(Contents(*vertices), (std::vector<uint8_t>{9, 9, 9, 4, 5, 6, 7, 8}))
      << "only the start is written";

  const uint8_t large[9] = {};
  void* held = nullptr;
  // Both cases must return false and leave the index buffer at `filled`. One writes 9 bytes into
  // 8; the other writes 2 bytes while the test itself holds the buffer's lock.
  struct Case {
    const char* what;
    bool lockFirst;
    size_t bytes;
  };
  for (const Case& c : {Case{"more bytes than the buffer holds", false, sizeof large},
                        Case{"a buffer that will not lock", true, 2}}) {
    SCOPED_TRACE(c.what);
    // The lock is released before Contents runs, because Contents needs to lock the buffer itself.
    if (c.lockFirst) ASSERT_EQ(indices->Lock(0, 0, &held, 0), D3D_OK);
    EXPECT_FALSE(FillBuffer(indices, large, c.bytes));
    if (c.lockFirst) ASSERT_EQ(indices->Unlock(), D3D_OK);
    EXPECT_EQ(Contents(*indices), filled);
  }
  // Empty pointers of either buffer type are refused with false.
  EXPECT_FALSE(FillBuffer(VertexBufferPtr{}, first, sizeof first));
  EXPECT_FALSE(FillBuffer(IndexBufferPtr{}, first, sizeof first));
}

}  // namespace
}  // namespace gk::gfx
