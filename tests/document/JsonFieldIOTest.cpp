// The JSON form: archive -> JSON text -> archive gives the same bytes, and every mistake in the JSON
// is an error that names its path.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "ArchiveBytes.h"
#include "TestRecords.h"
#include "document/ArchiveFieldIO.h"
#include "document/Base64.h"
#include "document/DocumentError.h"
#include "document/JsonFieldIO.h"
#include "document/QX_DocResManager.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"

namespace gk {
namespace {

using test::TestWidget;

// Builds a float from an exact bit pattern, so NaN payloads and signed zeros can be set directly.
float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

template <class T>
std::unique_ptr<T> FromArchive(const std::vector<uint8_t>& bytes) {
  return test::ReadRecord<T>(bytes, ArchiveReaderIO::EmptyValues::Replace);
}

std::vector<uint8_t> ToArchive(QX_IOF_Item& item) {
  return test::WriteRecord(item);
}

// Writes the item under the top-level key "widget". With a store, resource bytes are written as
// file references instead of inline base64, as the folder store test shows.
Json ToJson(QX_IOF_Item& item, JsonBytesStore* store = nullptr) {
  JsonWriterIO io(store);
  TransferItem(io, "widget", item);
  return io.Result();
}

// Finish runs after the transfer, and the top-level "extra" mistake below is expected to be
// reported by this reader.
template <class T>
std::unique_ptr<T> FromJson(const Json& doc, JsonBytesStore* store = nullptr) {
  JsonReaderIO io(doc, store);
  auto item = std::make_unique<T>();
  TransferItem(io, "widget", *item);
  io.Finish();
  return item;
}

// Archive bytes -> object -> JSON text -> object -> archive bytes.
template <class T>
std::vector<uint8_t> ThroughJsonText(const std::vector<uint8_t>& bytes, JsonBytesStore* store = nullptr) {
  auto item = FromArchive<T>(bytes);
  std::string text = ToJson(*item, store).dump(1);
  auto back = FromJson<T>(Json::parse(text), store);
  return ToArchive(*back);
}

// Sets every field to an edge value: type limits, a name with a character outside the Basic
// Multilingual Plane, blob bytes near 255, and floats whose decimal text is hard to get exact. One
// such float is 16777217.0f, which rounds to 16777216 as a float.
TestWidget FullWidget() {
  TestWidget w;
  w.visible = false;
  w.level = 255;
  w.depth = INT32_MIN;
  w.count = UINT32_MAX;
  w.colour = 0x00332211;
  w.size = 0.1f;
  w.stamp = INT64_MIN;
  w.centre = {INT32_MIN, INT32_MAX};
  w.name = u"Ghost \u00e9\u6c34 \U0001F600";
  w.mask = {{0, 1, 2, 250, 251}, u"mask.png"};
  w.sound = {u"C:\\snd\\a.wav", {0x52, 0x49, 0x46, 0x46, 0}, -12, u"common_res.dll"};
  w.left = -1;
  w.right = 800;
  w.picture = {u"C:\\pics\\sky.jpg", INT64_MAX};
  w.times = {0.0f,
             -0.0f,
             1.0f / 3.0f,
             std::numeric_limits<float>::max(),
             std::numeric_limits<float>::denorm_min(),
             std::numeric_limits<float>::min(),
             16777217.0f,
             1e-7f};
  w.offset = 9;
  w.scale = 3.0f;
  test::AddChildren(w, u"");  // an empty text
  return w;
}

// Byte-exact equality shows that every field survives archive, JSON text and archive again without
// loss.
TEST(JsonFieldIO, EveryFieldRoundTripsByteExact) {
  TestWidget w = FullWidget();
  std::vector<uint8_t> bytes = ToArchive(w);
  EXPECT_EQ(ThroughJsonText<TestWidget>(bytes), bytes);
}

// Records become objects with "class" and "version", and fields appear under capitalised names.
// The base record sits under "base", and a blob carries base64 under "data". The float 0.1f prints
// as 0.1, the shortest text that reads back to the same float.
TEST(JsonFieldIO, RecordsAreObjectsWithClassVersionAndNamedFields) {
  TestWidget w = FullWidget();
  Json j = ToJson(w)["widget"];
  EXPECT_EQ(j["class"], "TestWidget");
  EXPECT_EQ(j["version"], 3);
  EXPECT_EQ(j["Count"], 4294967295u);
  EXPECT_EQ(j["Stamp"], INT64_MIN);
  EXPECT_EQ(j["Area"], (Json{{"left", -1}, {"right", 800}}));
  EXPECT_EQ(j["Picture"]["stamp"], INT64_MAX);
  EXPECT_EQ(j["Mask"], (Json{{"name", "mask.png"}, {"data", EncodeBase64(w.mask.data)}}));
  EXPECT_EQ(j["base"]["class"], "TestPart");
  EXPECT_EQ(j["Children"][1], (Json{{"class", "TestLabel"}, {"version", 2}, {"Text", ""}, {"Count", 4}}));
  EXPECT_EQ(j["Name"], "Ghost \u00e9\u6c34 \U0001F600");
  EXPECT_EQ(j["Size"].dump(), "0.1");
}

// Every pattern must come back bit for bit, NaN payloads included. FloatToJson writes 0x7FC00000
// as plain "NaN", but gives another NaN its bits, as with 0xFFC00000.
TEST(JsonFieldIO, FloatsKeepTheirBits) {
  const uint32_t patterns[] = {0x7FC00000, 0x7FC00001, 0xFFC00000, 0x7F800001, 0x7F800000, 0xFF800000,
                               0x80000000, 0x00000001, 0x807FFFFF, 0x7F7FFFFF, 0x3DCCCCCD, 0x3EAAAAAB};
  TestWidget w;
  for (uint32_t bits : patterns) w.times.push_back(FromBits(bits));
  std::vector<uint8_t> bytes = ToArchive(w);
  EXPECT_EQ(ThroughJsonText<TestWidget>(bytes), bytes);
  EXPECT_EQ(FloatToJson(FromBits(0x7FC00000)), "NaN");
  EXPECT_EQ(FloatToJson(FromBits(0xFFC00000)), "NaN:0xFFC00000");
  EXPECT_EQ(FloatToJson(-std::numeric_limits<float>::infinity()), "-Infinity");
}

// Unpaired surrogates have no UTF-8 form, so such a name is written as an object holding its code
// units under "utf16". It still round-trips byte-exact.
TEST(JsonFieldIO, LoneSurrogatesSurviveAsCodeUnits) {
  TestWidget w;
  w.name = qx_string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
  Json j = ToJson(w)["widget"]["Name"];
  EXPECT_EQ(j, (Json{{"utf16", {0x61, 0xD800, 0x62, 0xDC00}}}));
  std::vector<uint8_t> bytes = ToArchive(w);
  EXPECT_EQ(ThroughJsonText<TestWidget>(bytes), bytes);
}

// Version 2 adds the other-data list and version 3 adds the GUID image list, each after the image
// and frame-time lists that every version has. The round trip must reproduce all three layouts.
TEST(JsonFieldIO, ResourceManagerRoundTripsByteExactInEveryVersion) {
  for (uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    test::ArchiveBytes b;
    b.Str(u"QX_DocResManager").U32(version);
    b.U32(2).Key(u"C:\\a.jpg", 1262304000).U32(1).Record(0, u"", {1, 2, 3}, u"C:\\a.jpg");
    b.Key(u"common_res.dll", 41).U32(2).Record(41, u"common_res.dll", {}, u"").Record(0, u"", {9}, u"f.png");
    b.U32(1).Key(u"common_res.dll", 41).U32(2).F32(0.1f).F32(0.25f);
    if (version > 1)
      b.U32(1).Key(u"common_res.dll", 77).U32(1).Record(77, u"common_res.dll", {1, 9, 255, 254}, u"");
    if (version > 2)
      b.U32(1).Str(u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}").Str(u"").U8(1).U32(2).Raw({7, 7}).Str(u"");
    EXPECT_EQ(ThroughJsonText<QX_DocResManager>(b.data), b.data);
  }
}

// pointer picks the value to change; change receives its parent and last key, so it can replace or
// erase the value.
struct JsonMistake {
  const char* pointer;  // JSON pointer of the value to change
  std::function<void(Json& parent, const std::string& key)> change;
  const char* message;
};

// Arrays are indexed by the numeric key and objects by name, so one setter serves both.
void Set(Json& parent, const std::string& key, Json value) {
  if (parent.is_array())
    parent[std::stoul(key)] = std::move(value);
  else
    parent[key] = std::move(value);
}

// Each mistake is applied to the JSON of FullWidget, and the error must name the dotted path, with
// array indices in brackets. 4294967296 is one past UINT32_MAX, 2147483648 one past INT32_MAX,
// 9223372036854775808 one past INT64_MAX, and 1e39 is above the largest float. Adding "file"
// beside "data", or removing "data", breaks the rule of exactly one.
std::vector<JsonMistake> Mistakes() {
  auto setTo = [](Json v) { return [v](Json& p, const std::string& k) { Set(p, k, v); }; };
  auto remove = [](Json& p, const std::string& k) { p.erase(k); };
  return {
      {"/widget/Children/1/Count", remove, "widget.Children[1].Count: missing field"},
      {"/widget/Children/1/Count", setTo(-1), "widget.Children[1].Count: expected an unsigned integer"},
      {"/widget/Children/1/Count", setTo("4"), "widget.Children[1].Count: expected an unsigned integer"},
      {"/widget/Children/1/Count", setTo(4294967296u),
       "widget.Children[1].Count: expected an unsigned integer"},
      {"/widget/Extra", setTo(1), "widget.Extra: unknown field"},
      {"/extra", setTo(1), "extra: unknown field"},
      {"/widget/Times/2", setTo("x"), "widget.Times[2]: expected a float32 number"},
      {"/widget/Times/2", setTo(1e39), "widget.Times[2]: number out of the float32 range"},
      {"/widget/Times", setTo(Json::object()), "widget.Times: expected an array"},
      {"/widget/Level", setTo(256), "widget.Level: expected an unsigned integer up to 255"},
      {"/widget/Depth", setTo(2147483648u), "widget.Depth: expected a 32-bit signed integer"},
      {"/widget/Picture/stamp", setTo(1.5), "widget.Picture.stamp: expected a 64-bit signed integer"},
      {"/widget/Picture/stamp", setTo(9223372036854775808u),
       "widget.Picture.stamp: expected a 64-bit signed integer"},
      {"/widget/Visible", setTo(1), "widget.Visible: expected true or false"},
      {"/widget/Name", setTo(5), "widget.Name: expected a string"},
      {"/widget/Centre/y", remove, "widget.Centre.y: missing field"},
      {"/widget/Mask/data", setTo("@@@@"), "widget.Mask.data: expected base64 text"},
      {"/widget/Mask/file", setTo("m.png"), "widget.Mask: expected exactly one of \"data\" and \"file\""},
      {"/widget/Sound/data", remove, "widget.Sound: expected exactly one of \"data\" and \"file\""},
      {"/widget/Sound/id", setTo(-2147483649LL), "widget.Sound.id: expected a 32-bit signed integer"},
      {"/widget/base", remove, "widget.base: missing field"},
      {"/widget/base/version", setTo(-1), "widget.base.version: expected an unsigned integer"},
      {"/widget/Children/0/class", setTo("TestSquare"), "unknown class \"TestSquare\""},
      {"/widget/Children/0/Radius", remove, "widget.Children[0].Radius: missing field"},
      {"/widget/Area/top", setTo(0), "widget.Area.top: unknown field"},
      {"/widget/Children/2", setTo(Json{{"class", "TestCircle"}, {"version", 1}}),
       "widget.Children[2].Radius: missing field"},
  };
}

class JsonMistakeTest : public ::testing::TestWithParam<JsonMistake> {};

TEST_P(JsonMistakeTest, IsAnErrorThatNamesThePath) {
  TestWidget w = FullWidget();
  Json doc = ToJson(w);
  Json::json_pointer pointer(GetParam().pointer);
  // The change is applied through the parent of the pointed-at value, so a lambda can erase or
  // replace its last key.
  GetParam().change(doc[pointer.parent_pointer()], pointer.back());
  try {
    FromJson<TestWidget>(doc);
    FAIL() << "accepted";
  } catch (const DocumentError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, JsonMistakeTest, ::testing::ValuesIn(Mistakes()),
                         [](const auto& info) { return std::to_string(info.index); });

// A GUID text that does not parse is kept so that writing gives the same text back. It is listed
// in DroppedGuidImages with the count of image bytes left unused, here 0, and no GUID lookup finds
// it.
TEST(JsonFieldIO, AMalformedGuidInJsonIsKeptButNotUsed) {
  QX_DocResManager m;
  m.GuidImages().push_back({});
  JsonWriterIO out;
  TransferItem(out, "resources", m);
  Json doc = out.Result();
  doc["resources"]["guidImages"][0]["guid"] = "{not-a-guid}";
  JsonReaderIO in(doc);
  QX_DocResManager back;
  TransferItem(in, "resources", back);
  back.AfterRead(back.recordVersion);
  ASSERT_EQ(back.DroppedGuidImages().size(), 1u);
  EXPECT_EQ(back.DroppedGuidImages()[0], "\"{not-a-guid}\" is no GUID (0 bytes not used)");
  EXPECT_EQ(back.FindGuidImage(Guid{}), nullptr);
  JsonWriterIO again;
  TransferItem(again, "resources", back);
  EXPECT_EQ(again.Result()["resources"]["guidImages"][0]["guid"], "{not-a-guid}");
}

// A list item is either one value under kItemName or an object of named fields. Mixing the two, or
// writing the same name twice in one object, throws.
TEST(JsonFieldIO, ListItemsAreOneValueOrNamedFieldsNeverBoth) {
  std::vector<float> values = {1.0f};
  auto mixed = [](FieldIO& io, float& v) {
    io.Float(kItemName, v);
    io.Float("extra", v);
  };
  JsonWriterIO out;
  EXPECT_THROW(TransferList(out, "values", values, 4, mixed), DocumentError);

  JsonWriterIO twice;
  float v = 0;
  twice.Float("a", v);
  EXPECT_THROW(twice.Float("a", v), DocumentError);

  // Named fields make the item an object; reading it back needs the same names.
  std::vector<ResourceKey> keys = {{u"common_res.dll", 6}};
  auto asKey = [](FieldIO& io, ResourceKey& k) { TransferFileLink(io, "key", k); };
  JsonWriterIO keyed;
  TransferList(keyed, "keys", keys, 12, asKey);
  // The item becomes an object holding "key", whose value carries the link's name and stamp as
  // fields.
  EXPECT_EQ(keyed.Result()["keys"][0], (Json{{"key", {{"name", "common_res.dll"}, {"stamp", 6}}}}));
  JsonReaderIO in(keyed.Result());
  std::vector<ResourceKey> back;
  TransferList(in, "keys", back, 12, asKey);
  in.Finish();
  EXPECT_EQ(back, keys);
}

// Each test gets its own folder, named after the test under GK_TEST_OUTPUT. It is removed and
// recreated first, so files left by an earlier run cannot satisfy the checks.
class JsonFolderStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::path(GK_TEST_OUTPUT) / "document" /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  std::filesystem::path folder;
};

// With a folder store, the sound and mask bytes go to numbered files under resources, named after
// their original files. Reading the JSON back through the same store must give the original
// archive bytes.
TEST_F(JsonFolderStoreTest, ResourceBytesGoToFilesBesideTheJson) {
  TestWidget w = FullWidget();
  std::vector<uint8_t> bytes = ToArchive(w);
  JsonFolderStore store(folder);
  auto item = FromArchive<TestWidget>(bytes);
  Json doc = ToJson(*item, &store);
  EXPECT_EQ(doc["widget"]["Sound"]["file"], "resources/0001_a.wav");
  EXPECT_EQ(doc["widget"]["Mask"]["file"], "resources/0000_mask.png");
  EXPECT_TRUE(std::filesystem::exists(folder / "resources" / "0001_a.wav"));
  EXPECT_EQ(ToArchive(*FromJson<TestWidget>(doc, &store)), bytes);
}

// Load must refuse any reference that climbs out with "..", an absolute path, an empty reference
// and a backslash path. It must also fail on a file that does not exist inside the folder.
TEST_F(JsonFolderStoreTest, ReferencesMustStayInsideTheFolder) {
  JsonFolderStore store(folder);
  for (const char* reference : {"../secret", "/etc/passwd", "resources/../../x", "", "a\\..\\b"}) {
    SCOPED_TRACE(reference);
    EXPECT_THROW(store.Load("widget.Mask", reference), DocumentError);
  }
  EXPECT_THROW(store.Load("widget.Mask", "resources/none.png"), DocumentError);
}

// Decoding must accept only canonical text: exact padding, zero unused bits in the last character,
// no padding in the middle and no whitespace. Empty text decodes to no bytes.
TEST(Base64, EncodesAndRejectsNonCanonicalText) {
  const std::vector<uint8_t> data = {'M', 'a', 'n', 'y'};
  EXPECT_EQ(EncodeBase64(data), "TWFueQ==");
  EXPECT_EQ(*DecodeBase64("TWFueQ=="), data);
  EXPECT_EQ(*DecodeBase64(""), std::vector<uint8_t>{});
  for (const char* bad : {"TWFueQ=", "TWFueR==", "TW=ueQ==", "TWFu\nQ==", "T WF"})
    EXPECT_FALSE(DecodeBase64(bad)) << bad;
}

}  // namespace
}  // namespace gk
