// The archive reader and writer: every value type, the blob and resource layouts, and reads past the
// end of the bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "ArchiveBytes.h"
#include "OneWayStream.h"
#include "document/DocumentError.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"

namespace gk {
namespace {

using test::ArchiveBytes;

// Reads one value of each type from a single buffer in sequence, so each read must consume exactly
// its own width. The total is 3 one-byte values plus 4 four-byte values plus an 8-byte int64 plus
// an 8-byte point, which is 35 bytes, and the final checks require both the offset and the
// remaining count to match that.
TEST(ArchiveReader, ReadsEveryValueTypeLittleEndian) {
  auto bytes = ArchiveBytes()
                   .U8(2)               // bool: any non-zero is true
                   .U8(0)               // bool false
                   .U8(0xAB)            // byte
                   .I32(-5)             // int
                   .U32(0xFFFFFFFE)     // uint
                   .U32(0x00FF8040)     // dword
                   .F32(-1.5f)          // float
                   .I64(-0x123456789A)  // int64
                   .I32(-7)
                   .I32(9)  // point
                   .data;
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader r(buffer);
  bool t = false, f = true;
  uint8_t b = 0;
  int32_t i = 0;
  uint32_t u = 0, d = 0;
  float fl = 0;
  int64_t l = 0;
  QX_Point p;
  r.ReadBool(t);
  r.ReadBool(f);
  r.ReadByte(b);
  r.ReadInt(i);
  r.ReadUInt(u);
  r.ReadDword(d);
  r.ReadFloat(fl);
  r.ReadInt64(l);
  r.ReadPoint(p);
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(i, -5);
  EXPECT_EQ(u, 0xFFFFFFFEu);
  EXPECT_EQ(d, 0x00FF8040u);
  EXPECT_EQ(fl, -1.5f);
  EXPECT_EQ(l, -0x123456789A);
  EXPECT_EQ(p, (QX_Point{-7, 9}));
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(r.Offset(), bytes.size());
}

// Each bit pattern, NaN and infinity patterns included, must come back unchanged through
// ReadFloat.
TEST(ArchiveReader, FloatBitsAreCopiedUnchanged) {
  const uint32_t patterns[] = {0x7FC00001, 0xFF800000, 0x80000000, 0x00000001, 0x7F7FFFFF};
  for (uint32_t bits : patterns) {
    auto bytes = ArchiveBytes().U32(bits).data;
    ResourceBuffer buffer(bytes.data(), bytes.size());
    ArchiveReader r(buffer);
    float v = 0;
    r.ReadFloat(v);
    uint32_t back;
    std::memcpy(&back, &v, 4);
    EXPECT_EQ(back, bits);
  }
}

// A size of zero reads no data bytes and leaves the old data in place. The name string that
// follows is still read and replaces the old name.
TEST(ArchiveReader, BlobOfSizeZeroIsFollowedByItsNameAndKeepsTheOldData) {
  auto bytes = ArchiveBytes().U32(0).Str(u"glow").data;
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader r(buffer);
  QX_Blob blob{{1, 2, 3}, u"old"};
  r.ReadBlob(blob);
  EXPECT_EQ(blob.data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(blob.name, u"glow");
  EXPECT_EQ(r.Remaining(), 0u);
}

// Four bytes of id, a four-byte empty module string (marker plus a zero length), a four-byte zero
// size and a four-byte empty path add up to 16. The trailing 0x77 must stay unread.
TEST(ArchiveReader, EmptyResourceRecordTakesSixteenBytes) {
  auto bytes = ArchiveBytes().Record(0, u"", {}, u"").U8(0x77).data;
  ASSERT_EQ(bytes.size(), 17u);
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader r(buffer);
  ResourceRecord record;
  r.ReadResourceRecord(record);
  EXPECT_EQ(r.Offset(), 16u);
  EXPECT_EQ(record, ResourceRecord{});
}

TEST(ArchiveReader, ResourceRecordFieldsInOrder) {
  auto bytes =
      ArchiveBytes().Record(77, u"common_res.dll", {0x01, 0x09, 0xFF, 0xFE}, u"C:\\fx\\wave.fxo").data;
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader r(buffer);
  ResourceRecord record;
  r.ReadResourceRecord(record);
  EXPECT_EQ(record.id, 77);
  EXPECT_EQ(record.module, u"common_res.dll");
  EXPECT_EQ(record.data, (std::vector<uint8_t>{0x01, 0x09, 0xFF, 0xFE}));
  EXPECT_EQ(record.path, u"C:\\fx\\wave.fxo");
}

// The offset in each message is where the data would start, right after its size field. That is 4
// for the blob, and 4 + 6 + 4 = 14 for the resource: the id, the string "m" (3 marker bytes, 1
// length byte, 2 bytes of units) and the size.
TEST(ArchiveReader, SizesLargerThanWhatIsLeftFailBeforeAllocating) {
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    bool blob;
    const char* message;
  } cases[] = {
      {"blob", ArchiveBytes().U32(0xFFFFFFFF).Raw({1, 2, 3}).data, true,
       "offset 4: blob size 4294967295 exceeds the 3 bytes left"},
      {"resource", ArchiveBytes().I32(3).Str(u"m").U32(100).Raw({1, 2}).data, false,
       "offset 14: resource size 100 exceeds the 2 bytes left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResourceBuffer buffer(c.bytes.data(), c.bytes.size());
    ArchiveReader r(buffer);
    try {
      QX_Blob blob;
      ResourceRecord record;
      c.blob ? r.ReadBlob(blob) : r.ReadResourceRecord(record);
      FAIL() << "no error";
    } catch (const DocumentError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// After the 4-byte dword only 2 bytes remain, so the 8-byte read fails at offset 4 and must leave
// the destination at 0.
TEST(ArchiveReader, ReadPastTheEndNamesTheValueAndTheOffset) {
  auto bytes = ArchiveBytes().U32(1).Raw({1, 2}).data;
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader r(buffer);
  uint32_t v = 0;
  r.ReadDword(v);
  int64_t l = 0;
  try {
    r.ReadInt64(l);
    FAIL();
  } catch (const DocumentError& e) {
    EXPECT_STREQ(e.what(), "offset 4: int64 (8 bytes) runs past the end, 2 bytes left");
  }
  EXPECT_EQ(l, 0);
}

// A default ResourceBuffer holds no bytes: every read throws, the destination keeps its value and
// Remaining stays 0.
TEST(ArchiveReader, BufferWithoutDataFailsEveryRead) {
  ResourceBuffer none;
  ArchiveReader r(none);
  uint32_t v = 7;
  EXPECT_THROW(r.ReadDword(v), DocumentError);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(r.Remaining(), 0u);
}

// The buffer begins two bytes into the vector, and its third argument, 2, is added to positions in
// error messages. The failed first read therefore reports offset 2 rather than 0.
TEST(ArchiveReader, OffsetsCountFromTheDocumentStart) {
  auto bytes = ArchiveBytes().U32(5).data;
  ResourceBuffer buffer(bytes.data() + 2, 2, 2);
  ArchiveReader r(buffer);
  uint32_t v;
  try {
    r.ReadDword(v);
    FAIL();
  } catch (const DocumentError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("offset 2:", 0), 0u) << e.what();
  }
}

// The same bytes are read from a seekable istringstream and from a OneWayStream that cannot seek.
// Both must give the same values and the same final offset, and one more read must throw.
TEST(ArchiveReader, StreamsReadTheSameValuesAsMemory) {
  auto bytes = ArchiveBytes().I32(-9).Str(u"Fog").U32(3).Raw({7, 8, 9}).Str(u"n").F32(0.25f).data;
  std::istringstream seekable(std::string(bytes.begin(), bytes.end()));
  test::OneWayStream oneWay(bytes);
  for (std::istream* stream : {static_cast<std::istream*>(&seekable), static_cast<std::istream*>(&oneWay)}) {
    ResourceBuffer buffer(*stream);
    ArchiveReader r(buffer);
    int32_t i = 0;
    qx_string s;
    QX_Blob blob;
    float f = 0;
    r.ReadInt(i);
    r.ReadString(s);
    r.ReadBlob(blob);
    r.ReadFloat(f);
    EXPECT_EQ(i, -9);
    EXPECT_EQ(s, u"Fog");
    EXPECT_EQ(blob, (QX_Blob{{7, 8, 9}, u"n"}));
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(r.Offset(), bytes.size());
    // Every byte has been consumed, so even a one-byte read past the end must fail.
    EXPECT_THROW(r.ReadByte(*reinterpret_cast<uint8_t*>(&i)), DocumentError);
  }
}

// A seekable stream lets ResourceBuffer count the 5 bytes left before reading. The huge blob size
// is then checked against the 1 byte left after the 4-byte size field.
TEST(ArchiveReader, SeekableStreamKnowsWhatIsLeft) {
  auto bytes = ArchiveBytes().U32(0xFFFFFFF0).Raw({1}).data;
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  ResourceBuffer buffer(stream);
  EXPECT_EQ(buffer.Remaining(), 5u);
  ArchiveReader r(buffer);
  QX_Blob blob;
  try {
    r.ReadBlob(blob);
    FAIL();
  } catch (const DocumentError& e) {
    EXPECT_STREQ(e.what(), "offset 4: blob size 4294967280 exceeds the 1 bytes left");
  }
}

// Each Write call is matched, in order, by the builder call that encodes the same value. The
// smallest denormal float is the bit pattern 1, hence U32(1). ResourceRecord{u"p", {1}, -3, u"m"}
// is written as id -3, module "m", one byte and path "p".
TEST(ArchiveWriter, WritesWhatTheReaderReads) {
  QX_IOF_W w;
  w.WriteBool(true);
  w.WriteByte(uint8_t{200});
  w.WriteInt(int32_t{-1});
  w.WriteUInt(uint32_t{0x80000000});
  w.WriteDword(uint32_t{0x00332211});
  w.WriteFloat(std::numeric_limits<float>::denorm_min());
  w.WriteInt64(int64_t{INT64_MIN});
  w.WritePoint(QX_Point{INT32_MIN, INT32_MAX});
  w.WriteBlob(QX_Blob{{9, 8}, u"b"});
  w.WriteResourceRecord(ResourceRecord{u"p", {1}, -3, u"m"});
  auto expected = ArchiveBytes()
                      .U8(1)
                      .U8(200)
                      .I32(-1)
                      .U32(0x80000000)
                      .U32(0x00332211)
                      .U32(1)
                      .I64(INT64_MIN)
                      .I32(INT32_MIN)
                      .I32(INT32_MAX)
                      .U32(2)
                      .Raw({9, 8})
                      .Str(u"b")
                      .Record(-3, u"m", {1}, u"p")
                      .data;
  EXPECT_EQ(w.Bytes(), expected);
}

}  // namespace
}  // namespace gk
