/*
 * Tests the appended payload format. EncodePayload turns entries into bytes placed after a host
 * file, Payload::FromMemory and FromFile find and verify them again, and WritePayloadExecutable
 * writes host plus payload to a new file. The tests round-trip entries, damage single trailer
 * bytes and cut the file at every length. They also check that writing replaces an old payload,
 * sets the file mode and leaves the target alone on failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestFiles.h"
#include "platform/resources/Payload.h"

namespace gk::resources {
namespace {

using test::ReadBytes;
using test::WriteBytes;

const std::vector<PayloadEntry> kEntries = {
    {"DDS", 107, {0xFF, 0xFE, 0xFF, 0x00, 1, 2, 3}},
    {"DDS", 5, {0x89, 'P', 'N', 'G'}},
    {"#10", 77, {}},  // an empty resource is kept
};

// A 13-byte host, so every payload in these tests starts at offset 13.
Bytes Host() {
  return Bytes{0x7F, 'E', 'L', 'F', 9, 8, 7, 6, 5, 4, 3, 2, 1};
}

Bytes Packed() {
  Bytes file = Host();
  auto payload = EncodePayload(kEntries);
  EXPECT_TRUE(payload.Ok()) << payload.Error();
  file.insert(file.end(), payload->begin(), payload->end());
  return file;
}

TEST(Payload, RoundTripInMemory) {
  auto payload = Payload::FromMemory(Packed());
  ASSERT_TRUE(payload) << payload.Error();
  // HostSize is the length before the payload, so it must equal the host's 13 bytes.
  EXPECT_EQ(payload->HostSize(), Host().size());
  ASSERT_EQ(payload->Entries().size(), kEntries.size());
  for (const auto& expected : kEntries) {
    const auto* entry = payload->Find(expected.type, expected.id);
    ASSERT_NE(entry, nullptr) << expected.type << " " << expected.id;
    EXPECT_EQ(entry->data, expected.data);
  }
  EXPECT_NE(payload->Find("dds", 107), nullptr) << "type names compare without case";
  EXPECT_EQ(payload->Find("DDS", 106), nullptr);
  // Type and id must both match: id 107 exists only under DDS.
  EXPECT_EQ(payload->Find("#10", 107), nullptr);
}

TEST(Payload, FileWithoutPayloadSaysSo) {
  auto none = Payload::FromMemory(Host());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.Error(), "no payload");
  EXPECT_FALSE(Payload::FromMemory({}));
}

// Damage at one byte (counted from the end of the file when negative) must be caught.
struct Damage {
  const char* what;
  long position;
  uint8_t value;
  const char* reason;
};

class PayloadDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(PayloadDamage, IsRejectedWithAReason) {
  // Positions -41, -33 and -21 are each the last byte of the payload size, table offset and entry
  // count fields in the trailer layout below.
  Bytes file = Packed();
  const Damage& damage = GetParam();
  size_t at = damage.position < 0 ? file.size() + damage.position : static_cast<size_t>(damage.position);
  file[at] = damage.value;
  auto payload = Payload::FromMemory(file);
  ASSERT_FALSE(payload) << damage.what;
  EXPECT_NE(payload.Error().find(damage.reason), std::string::npos) << payload.Error();
}

// Trailer offsets from the end: payload size -48, table offset -40, table size -32, count -24,
// CRC -20, version -16, magic -8.
INSTANTIATE_TEST_SUITE_P(
    Trailer, PayloadDamage,
    ::testing::Values(Damage{"payload size past the file", -41, 0x7F, "more bytes than the file holds"},
                      Damage{"table offset past the payload", -33, 0x10, "table lies outside"},
                      Damage{"table size changed", -32, 0x01, "table lies outside"},
                      Damage{"entry count too large", -21, 0x10, "entry count"},
                      Damage{"checksum changed", -20, 0x00, "checksum mismatch"},
                      Damage{"newer version", -16, 0x02, "format version 2"},
                      Damage{"resource byte changed", 14, 0x00, "checksum mismatch"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so every other character of the
      // description becomes '_'.
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(Payload, EveryTruncationIsRejectedOrFindsNoPayload) {
  Bytes file = Packed();
  for (size_t length = 0; length < file.size(); ++length) {
    Bytes cut(file.begin(), file.begin() + static_cast<long>(length));
    // The trailer sits at the very end, so every shorter prefix, length 0 included, must be
    // refused.
    EXPECT_FALSE(Payload::FromMemory(cut)) << "length " << length;
  }
}

TEST(Payload, EncodeRefusesMalformedTypes) {
  // An empty type, a type with spaces and a type of 256 characters must all be refused.
  EXPECT_FALSE(EncodePayload({{"", 1, {}}}));
  EXPECT_FALSE(EncodePayload({{"D D S", 1, {}}}));
  EXPECT_FALSE(EncodePayload({{std::string(256, 'A'), 1, {}}}));
}

class PayloadFiles : public test::TempFolder {};

TEST_F(PayloadFiles, WrittenExecutableKeepsTheHostAndIsExecutable) {
  WriteBytes(Path("player"), Host());
  auto written = WritePayloadExecutable(Path("player"), kEntries, Path("saver"));
  ASSERT_TRUE(written) << written.Error();
  // The written file must be exactly the host plus the encoded payload, byte for byte.
  EXPECT_EQ(ReadBytes(Path("saver")), Packed());
  struct stat info {};
  ASSERT_EQ(::stat(Path("saver").c_str(), &info), 0);
  // Only the permission bits are compared, and they must be 0755.
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  auto payload = Payload::FromFile(Path("saver"));
  ASSERT_TRUE(payload) << payload.Error();
  EXPECT_EQ(payload->Find("DDS", 107)->data, kEntries[0].data);
}

TEST_F(PayloadFiles, RepackingReplacesTheOldPayload) {
  WriteBytes(Path("player"), Host());
  ASSERT_TRUE(WritePayloadExecutable(Path("player"), kEntries, Path("first")));
  std::vector<PayloadEntry> other = {{"DDS", 107, {42}}};
  // The source here is already packed; a host size of 13 and a single entry show that the old
  // payload was stripped before the new one was appended.
  ASSERT_TRUE(WritePayloadExecutable(Path("first"), other, Path("second")));
  auto payload = Payload::FromFile(Path("second"));
  ASSERT_TRUE(payload) << payload.Error();
  EXPECT_EQ(payload->HostSize(), Host().size());
  ASSERT_EQ(payload->Entries().size(), 1u);
  EXPECT_EQ(payload->Entries()[0].data, Bytes{42});
}

TEST_F(PayloadFiles, FailedWriteLeavesTheTargetAlone) {
  WriteBytes(Path("saver"), {1, 2, 3});
  auto written = WritePayloadExecutable(Path("missing-player"), kEntries, Path("saver"));
  ASSERT_FALSE(written);
  EXPECT_NE(written.Error().find("missing-player is not readable"), std::string::npos) << written.Error();
  EXPECT_EQ(ReadBytes(Path("saver")), (Bytes{1, 2, 3}));
  // One entry left in the folder, the untouched target, means no temporary file remained.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
}

TEST_F(PayloadFiles, DamagedFileNamesItself) {
  Bytes file = Packed();
  file[file.size() - 20] ^= 0xFF;
  WriteBytes(Path("saver"), file);
  auto payload = Payload::FromFile(Path("saver"));
  ASSERT_FALSE(payload);
  EXPECT_EQ(payload.Error(), "the payload of " + Path("saver") + " is damaged: checksum mismatch");
  // rfind from position 0 returns 0 only when the error starts with this prefix; the system's
  // reason after it is not pinned down.
  EXPECT_EQ(Payload::FromFile(Path("absent")).Error().rfind(Path("absent") + " is not readable: ", 0), 0u);
}

}  // namespace
}  // namespace gk::resources
