// Archive strings: the three length forms, the marker, empty strings, embedded U+0000, and strings
// that do not fit in what is left.
#include <gtest/gtest.h>

#include <sstream>

#include "ArchiveBytes.h"
#include "OneWayStream.h"
#include "document/DocumentError.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"

namespace gk {
namespace {

using test::ArchiveBytes;

// Cycles through a to z, so long strings have varied units and a misplaced unit would show; for
// example, Letters(28) ends in "ab".
qx_string Letters(size_t n) {
  qx_string s(n, u'a');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(u'a' + i % 26);
  return s;
}

struct StringCase {
  const char* label;
  std::vector<uint8_t> bytes;  // the string's bytes only
  qx_string before;            // the destination's content before the read
  // The expected content after the read; it equals before when the read must keep the destination,
  // as for empty strings.
  qx_string after;
};

// Each case holds only the string's bytes. These are a three-byte marker and then a length: one
// byte below 0xFF, or 0xFF and a 16-bit length below 0xFFFF, or 0xFF, 0xFFFF and a 32-bit length.
// The UTF-16LE units follow. Short strings may also use the longer forms. The last case includes a
// lone surrogate, which must be kept as it is.
std::vector<StringCase> StringCases() {
  qx_string s254 = Letters(254), s255 = Letters(255), s65535 = Letters(65535);
  return {
      {"slide name, one-byte length",
       {0xFF, 0xFE, 0xFF, 0x07, 0x53, 0x00, 0x6C, 0x00, 0x69, 0x00, 0x64, 0x00, 0x65, 0x00, 0x20, 0x00, 0x30,
        0x00},
       u"x",
       u"Slide 0"},
      {"254 units in the one-byte form", ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0xFE}).Units(s254).data, u"",
       s254},
      {"255 units need the two-byte form",
       ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}).Units(s255).data, u"", s255},
      {"65535 units need the four-byte form",
       ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}).Units(s65535).data,
       u"", s65535},
      {"short string in the two-byte form",
       ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0xFF, 0x07, 0x00}).Units(u"Slide 0").data, u"", u"Slide 0"},
      {"short string in the four-byte form",
       ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00}).Units(u"Fog").data,
       u"", u"Fog"},
      {"empty string keeps the default", {0xFF, 0xFE, 0xFF, 0x00}, u"Arial", u"Arial"},
      {"empty string in the two-byte form keeps the default",
       {0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x00},
       u"Arial",
       u"Arial"},
      {"any marker bytes are accepted", ArchiveBytes().Raw({0x00, 0x12, 0x34, 0x03}).Units(u"abc").data, u"",
       u"abc"},
      {"U+0000 ends the value",
       ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0x04}).Units(qx_string(u"ab\0c", 4)).data, u"", u"ab"},
      {"U+0000 first gives an empty value",
       ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0x02}).Units(qx_string(u"\0a", 2)).data, u"Arial", u""},
      {"UTF-16 beyond ASCII", ArchiveBytes().Raw({0xFF, 0xFE, 0xFF, 0x03}).Units(u"\u00e9\u6c34\xd83c").data,
       u"", u"\u00e9\u6c34\xd83c"},
  };
}

class ArchiveStringTest : public ::testing::TestWithParam<StringCase> {};

// The string is followed by a sentinel byte, so each reader must stop exactly at the string's end.
TEST_P(ArchiveStringTest, EveryReaderReadsTheSameValueAndStopsAtTheEnd) {
  const StringCase& c = GetParam();
  std::vector<uint8_t> bytes = c.bytes;
  bytes.push_back(0x5A);

  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader reader(buffer);
  qx_string viaReader = c.before;
  reader.ReadString(viaReader);
  EXPECT_EQ(viaReader, c.after);
  // The offset must equal the string's full byte count, including units after a U+0000 that are
  // read but not kept.
  EXPECT_EQ(reader.Offset(), c.bytes.size());
  uint8_t sentinel = 0;
  reader.ReadByte(sentinel);
  EXPECT_EQ(sentinel, 0x5A);

  qx_string viaMemory = c.before;
  // ReadStringFromMemory returns the bytes it consumed, which must likewise stop right before the
  // sentinel.
  EXPECT_EQ(ReadStringFromMemory(bytes.data(), bytes.size(), viaMemory), c.bytes.size());
  EXPECT_EQ(viaMemory, c.after);

  // A stream reader must leave the stream at the sentinel, so the next get() returns 0x5A for both
  // the seekable and the one-way stream.
  std::istringstream seekable(std::string(bytes.begin(), bytes.end()));
  qx_string viaStream = c.before;
  ReadStringFromStream(seekable, viaStream);
  EXPECT_EQ(viaStream, c.after);
  EXPECT_EQ(seekable.get(), 0x5A);

  test::OneWayStream oneWay(bytes);
  qx_string viaOneWay = c.before;
  ReadStringFromStream(oneWay, viaOneWay);
  EXPECT_EQ(viaOneWay, c.after);
  EXPECT_EQ(oneWay.get(), 0x5A);
}

// Test names are made from the labels by turning every character that is not a letter or digit
// into an underscore, since gtest names accept only those and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, ArchiveStringTest, ::testing::ValuesIn(StringCases()), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.label; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

struct BadStringCase {
  const char* label;
  std::vector<uint8_t> bytes;
  const char* message;  // expected within the error's text
};

class BadArchiveStringTest : public ::testing::TestWithParam<BadStringCase> {};

// A failed read must throw a DocumentError with code 0x8200000B whose text names the offset and
// the reason. It must leave the destination untouched, both from memory and from a stream that
// cannot seek.
TEST_P(BadArchiveStringTest, FailsWithTheOffsetAndTheReason) {
  const BadStringCase& c = GetParam();
  qx_string dst = u"kept";
  try {
    ReadStringFromMemory(c.bytes.data(), c.bytes.size(), dst);
    FAIL() << "no error";
  } catch (const DocumentError& e) {
    EXPECT_EQ(e.Code(), 0x8200000Bu);
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
  EXPECT_EQ(dst, u"kept");

  test::OneWayStream oneWay(c.bytes);
  EXPECT_THROW(ReadStringFromStream(oneWay, dst), DocumentError);
  EXPECT_EQ(dst, u"kept");
}

// Each offset is where the missing part begins. The one-byte length starts at 3. The 16-bit length
// starts at 4, after the 0xFF escape. The 32-bit length starts at 6, after 0xFF and 0xFFFF. The
// units start at 4, after a one-byte length, where 5 units need 10 bytes but only 3 remain.
INSTANTIATE_TEST_SUITE_P(
    Truncated, BadArchiveStringTest,
    ::testing::Values(
        BadStringCase{"no bytes", {}, "offset 0: string marker"},
        BadStringCase{"marker cut", {0xFF, 0xFE}, "offset 0: string marker"},
        BadStringCase{"no length", {0xFF, 0xFE, 0xFF}, "offset 3: string length"},
        BadStringCase{"two-byte length cut", {0xFF, 0xFE, 0xFF, 0xFF, 0x07}, "offset 4: string length"},
        BadStringCase{
            "four-byte length cut", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "offset 6: string length"},
        BadStringCase{"characters cut",
                      {0xFF, 0xFE, 0xFF, 0x05, 0x61, 0x00, 0x62},
                      "offset 4: string length 5 (10 bytes) exceeds the 3 bytes left"},
        BadStringCase{"length 0xFFFFFFFF",
                      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0x00},
                      "string length 4294967295"}),
    [](const auto& info) { return std::to_string(info.index); });

// The writer must use the one-byte form up to 254 units, the two-byte form up to 65534 and the
// four-byte form from 65535 on, because 0xFF and 0xFFFF serve as escapes. For example, 70000 is
// 0x00011170, written low byte first as 70 11 01 00.
TEST(ArchiveStringWriter, PicksTheShortestLengthForm) {
  struct Case {
    size_t length;
    std::vector<uint8_t> prefix;
  } cases[] = {
      {0, {0xFF, 0xFE, 0xFF, 0x00}},
      {1, {0xFF, 0xFE, 0xFF, 0x01}},
      {254, {0xFF, 0xFE, 0xFF, 0xFE}},
      {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
      {65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}},
      {65535, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    qx_string text = Letters(c.length);
    QX_IOF_W writer;
    writer.WriteString(text);
    const std::vector<uint8_t>& bytes = writer.Bytes();
    // The total size must be the prefix plus two bytes per unit, so the shortest form also means
    // the shortest output.
    ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.length);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin()));
    qx_string back;
    EXPECT_EQ(ReadStringFromMemory(bytes.data(), bytes.size(), back), bytes.size());
    EXPECT_EQ(back, text);
  }
}

}  // namespace
}  // namespace gk
